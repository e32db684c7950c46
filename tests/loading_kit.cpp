// SPDX-License-Identifier: GPL-3.0-or-later
#include "loading_kit.h"

#include "file_kit.h"
#include "png_kit.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageReader>
#include <QLabel>
#include <QTest>

#include <algorithm>

namespace halvoro::loading {

namespace {

using kit::write_file;

// A well-formed PNG header for an RGBA picture of `side` x `side` pixels, with a token of data.
QByteArray png_claiming(quint32 side) {
    QByteArray header = kit::big_endian(side) + kit::big_endian(side);
    header.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    return kit::png_signature() + kit::png_chunk("IHDR", header) +
           kit::png_chunk("IDAT", QByteArray::fromHex("789c636000000002000100")) +
           kit::png_chunk("IEND", {});
}

} // namespace

QImage patterned_picture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(200, (x * 7) % 256, (y * 13) % 256));
    }
    return image;
}

bool place(Placed what, const QString& path) {
    const QFileInfo info(path);
    const QString aside = info.dir().filePath(QStringLiteral("elsewhere-") + info.fileName());
    switch (what) {
    case Placed::nothing:
        return true;
    case Placed::picture:
        return patterned_picture(small_picture_size).save(path, "PNG");
    case Placed::large_picture:
        return patterned_picture(large_picture_size).save(path, "PNG");
    case Placed::link_to_picture:
        return patterned_picture(small_picture_size).save(aside, "PNG") && QFile::link(aside, path);
    case Placed::dangling_link:
        return QFile::link(aside, path);
    case Placed::directory:
        return QDir().mkpath(path);
    case Placed::garbage:
        return write_file(path, "this is no picture and no music\n");
    case Placed::empty:
        return write_file(path, {});
    case Placed::truncated: {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        return buffer.open(QIODevice::WriteOnly) &&
               patterned_picture({200, 150}).save(&buffer, "PNG") &&
               write_file(path, bytes.left(bytes.size() / 2));
    }
    case Placed::jpeg_under_png_name:
        return patterned_picture(small_picture_size).save(path, "JPG");
    case Placed::header_claiming_100000_square:
        // The header itself must be sound, or the case would only test a checksum error.
        return write_file(path, png_claiming(100000)) &&
               QImageReader(path).size() == QSize(100000, 100000);
    case Placed::header_claiming_6000_square:
        return write_file(path, png_claiming(6000)) &&
               QImageReader(path).size() == QSize(6000, 6000);
    case Placed::placeholder:
        return write_file(path, "ID3");
    }
    return false;
}

QList<QGraphicsItem*> items_bottom_up(const Halvoro& game) {
    // The scene keeps no stacking order without an index; z is the creation order.
    QList<QGraphicsItem*> items = game.canvas()->scene()->items();
    std::sort(items.begin(), items.end(), [](const QGraphicsItem* a, const QGraphicsItem* b) {
        return a->zValue() < b->zValue();
    });
    return items;
}

QString percent_shown(const Halvoro& game) {
    const auto texts = items_of<QGraphicsSimpleTextItem>(game);
    return texts.size() == 1 ? texts.first()->text() : QString();
}

double fill_right_edge(const Halvoro& game) {
    const auto box = game.canvas()->coords(game.pb_fg().value_or(0));
    return box ? box->x1 : -1;
}

bool menu_is_up(const GameFixture& fixture, const QString& info) {
    return fixture.game->info_label()->text() == info && fixture.canvas_buttons().size() == 3;
}

void ClearWitness::attach(const Halvoro& game, Seen* seen) {
    const auto texts = items_of<QGraphicsSimpleTextItem>(game);
    const auto rects = items_of<QGraphicsRectItem>(game);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(rects.size(), 2);
    new ClearWitness(texts.first(), rects.last(), seen);
}

QVariant ClearWitness::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Removing the text removes this child first, while the bar's items still stand.
    if (change == ItemSceneChange && !value.value<QGraphicsScene*>()) {
        seen->text = static_cast<QGraphicsSimpleTextItem*>(parentItem())->text();
        seen->fill_right = fill->rect().right();
    }
    return QGraphicsItem::itemChange(change, value);
}

std::unique_ptr<GameFixture> game_on_chooser(const QStringList& arguments) {
    return std::make_unique<GameFixture>(QByteArray{}, arguments);
}

LoadingBeside::LoadingBeside()
    : BesideTheProgram(Placed::placeholder, QStringLiteral("bgm.mp3")),
      GameFixture(saved_english, {beside.program()}) {}

LoadingBeside::LoadingBeside(Placed what, const QString& file_name, bool downloading)
    : BesideTheProgram(what, file_name), GameFixture(QByteArray{}, {beside.program()}) {
    game->show_loading_screen(downloading);
}

void LoadingBeside::put_up_chooser_at(int ms) {
    time->advance(ms);
    game->change_language();
}

void add_after_finishing_step_rows(const char* column_name) {
    QTest::addColumn<int>(column_name);
    QTest::newRow("between 99 % and the finishing step") << ninety_nine_ms + 5;
    QTest::newRow("while the worker waits") << finishing_step_ms + 500;
    QTest::newRow("just before the finishing call") << menu_ms - 1;
}

} // namespace halvoro::loading
