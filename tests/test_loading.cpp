// SPDX-License-Identifier: GPL-3.0-or-later
// The loading screen: its items, the bar's steps in time, the finishing with its worker and its
// music request, the hold before the difficulty menu, and what a cleared or replaced screen leaves.
#include "game_fixture.h"

#include "app/qt_seams.h"

#include <QBuffer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QTest>

using namespace halvoro;

namespace {

// One step per percent: 99 steps of 15 ms end at 1485 ms, and the finishing step falls one
// interval later, at 1500 ms. The later constants are written as literals, so a change to the step
// has to be carried into them by hand.
constexpr int step_ms = 15;
constexpr int ninety_nine_ms = 1485;
constexpr int finishing_step_ms = 1500;
constexpr int hold_ms = 2000;
// Counted from the moment a loading screen goes up: 1500 + 2000 = 3500 ms. A screen put up later
// reaches its menu 3500 ms after its own start, not after the program's.
constexpr int menu_ms = finishing_step_ms + hold_ms;
// Limit for each single wait on real timers. Reaching 99 % takes about 1.5 s and the menu about 2
// s more, so the limit leaves room for a slow machine and is not itself a timing check.
constexpr int real_time_patience_ms = 6000;

const QString english_menu_info = QStringLiteral("Choose Difficulty");
const QString chinese_menu_info = QStringLiteral("選擇難度");

// How a case lays out a file that the game looks for beside itself.
enum class Placed {
    nothing,
    picture,
    large_picture,
    link_to_picture,
    dangling_link,
    directory,
    garbage,
    empty,
    truncated,
    jpeg_under_png_name,
    header_claiming_100000_square,
    header_claiming_6000_square,
    placeholder, // any bytes: the music seam only records the path
};

// A directory that stands for where the program lies, apart from the working directory.
struct ProgramDir {
    // The directory is deleted together with this struct, so the cases declare it before the game
    // that looks into it and it outlives that game.
    QTemporaryDir dir;
    // Nothing is created at this path. It is handed over as the program's argument, and only its
    // directory part matters to the cases.
    QString program() const { return dir.filePath(QStringLiteral("halvoro")); }
    QString file(const QString& name) const { return dir.filePath(name); }
};

// Each pixel's colour follows from its own position, so a shifted or scaled picture shows up in a
// single pixel: (10, 10) is (200, 70, 130). The red part stays at 200, so no pixel can be mistaken
// for the white canvas. Pictures of different sizes agree wherever they overlap.
QImage patterned_picture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(200, (x * 7) % 256, (y * 13) % 256));
    }
    return image;
}

// CRC-32 as PNG uses it, worked bit by bit with the reflected polynomial. The term 0u - (crc & 1u)
// is all ones when the low bit is set and zero otherwise, so the polynomial is mixed in only for a
// set bit.
quint32 png_crc(QByteArrayView bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
        // would flip the upper 24 bits too.
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first, whatever the machine's own order: 100000, or
// 0x000186a0, becomes 00 01 86 a0.
QByteArray big_endian(quint32 value) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xffu));
    return bytes;
}

// The length counts the data alone, while the checksum covers the type and the data. An empty
// chunk such as IEND therefore has length 0 but still a checksum over its four type letters.
QByteArray png_chunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    return big_endian(static_cast<quint32>(data.size())) + typed + big_endian(png_crc(typed));
}

// A well-formed PNG header for an RGBA picture of `side` x `side` pixels, with a token of data.
QByteArray png_claiming(quint32 side) {
    QByteArray header = big_endian(side) + big_endian(side);
    // The length must be given, because the literal contains zero bytes: without it the append
    // would stop after the first two and the header would fall short of its 13 bytes.
    header.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    return QByteArray::fromHex("89504e470d0a1a0a") + png_chunk("IHDR", header) +
           png_chunk("IDAT", QByteArray::fromHex("789c636000000002000100")) + png_chunk("IEND", {});
}

// Replaces whatever the path held before. Comparing the count with the size turns a short write
// into a failure, and empty input succeeds and leaves an empty file, which the empty layout relies
// on.
bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One picture fits well inside the canvas and the other exceeds it in both directions, so the
// cases see both an uncovered canvas and a cut picture.
constexpr QSize small_picture_size(50, 40);
constexpr QSize large_picture_size(1000, 700);

// Lays out `what` at `path`; false when the layout itself failed.
[[nodiscard]] bool place(Placed what, const QString& path) {
    const QFileInfo info(path);
    // The target of a link sits in the same directory under another name, such as
    // elsewhere-bgm.mp3, so the name the game looks for can lead to it only through the link.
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
        // The target is deliberately never written, so the link exists but leads nowhere.
        return QFile::link(aside, path);
    case Placed::directory:
        return QDir().mkpath(path);
    case Placed::garbage:
        return write_file(path, "this is no picture and no music\n");
    case Placed::empty:
        return write_file(path, {});
    case Placed::truncated: {
        // The picture is encoded in memory first, so that exactly half of its bytes can be
        // written. The beginning stays sound and the pixel data break off, which is a different
        // failure from garbage. The && chain keeps the order: bytes is measured only after the
        // save has filled it.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        return buffer.open(QIODevice::WriteOnly) &&
               patterned_picture({200, 150}).save(&buffer, "PNG") &&
               write_file(path, bytes.left(bytes.size() / 2));
    }
    case Placed::jpeg_under_png_name:
        // The explicit format overrides the one that the file's suffix would choose.
        return patterned_picture(small_picture_size).save(path, "JPG");
    case Placed::header_claiming_100000_square:
        // The header itself must be sound, or the case would only test a checksum error.
        return write_file(path, png_claiming(100000)) &&
               QImageReader(path).size() == QSize(100000, 100000);
    case Placed::header_claiming_6000_square:
        // Asking the reader for the size parses the header without decoding pixels. At four bytes
        // a pixel, 6000 x 6000 would need 144 MB and 100000 x 100000 would need 40 GB, while the
        // file itself holds fewer than a hundred bytes.
        return write_file(path, png_claiming(6000)) &&
               QImageReader(path).size() == QSize(6000, 6000);
    case Placed::placeholder:
        return write_file(path, "ID3");
    }
    // Every enumerator returns from the switch, so this is reached only by a value outside the
    // enumeration, which then counts as a failed layout.
    return false;
}

QList<QGraphicsItem*> items_bottom_up(const Halvoro& game) {
    // The scene keeps no stacking order without an index; z is the creation order.
    QList<QGraphicsItem*> items = game.canvas()->scene()->items();
    // The callers index into the result, so the order matters: picture if there is one, then
    // frame, fill and text. An attached ClearWitness is an item of the scene as well and would be
    // listed here, so the cases that count this list do not attach one.
    std::sort(items.begin(), items.end(), [](const QGraphicsItem* a, const QGraphicsItem* b) {
        return a->zValue() < b->zValue();
    });
    return items;
}

// Keeps the bottom-up order while filtering by type, so among the rectangles the frame comes first
// and the fill last. A ClearWitness derives straight from QGraphicsItem and therefore never passes
// as a text or a rectangle.
template <typename Item> QList<Item*> items_of(const Halvoro& game) {
    QList<Item*> found;
    for (QGraphicsItem* item : items_bottom_up(game)) {
        if (auto* typed = dynamic_cast<Item*>(item))
            found << typed;
    }
    return found;
}

// The percentage under the bar, or nothing once the bar is gone.
QString percent_shown(const Halvoro& game) {
    // Anything but exactly one text item gives an empty string, so a comparison with a percentage
    // fails in an ordinary way instead of first() being called on an empty list.
    const auto texts = items_of<QGraphicsSimpleTextItem>(game);
    return texts.size() == 1 ? texts.first()->text() : QString();
}

// The bar spans 100 to 700, so the -1 returned for a missing box cannot match any edge that a case
// expects.
double fill_right_edge(const Halvoro& game) {
    const auto box = game.canvas()->coords(game.pb_fg().value_or(0));
    return box ? box->x1 : -1;
}

// Both signs are needed: the label tells which language the menu speaks, and the three buttons
// show that it was really built.
bool menu_is_up(const GameFixture& fixture, const QString& info) {
    return fixture.game->info_label()->text() == info && fixture.canvas_buttons().size() == 3;
}

// A new QImage holds undefined pixels, so it is filled white before the scene is drawn over it.
// Source and target have the canvas's size, so pixel (x, y) of the result stands for the scene
// point (x, y).
QImage render(const Canvas& canvas) {
    QImage image(Canvas::width_px, Canvas::height_px, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas.scene()->render(&painter, QRectF(image.rect()), canvas.sceneRect());
    return image;
}

// Rides on the bar's percentage text and notes what the bar showed when the canvas was cleared
// from under it: the only moment at which the finishing call's 100 % can be seen.
class ClearWitness final : public QGraphicsItem {
public:
    // Belongs to the test case and has to outlive the witness, which writes into it through a bare
    // pointer. An empty text and a right edge of -1 mean that the bar was never seen being
    // cleared.
    struct Seen {
        QString text;
        double fill_right = -1;
    };

    // Passing the text to the base class makes the witness its child. That ties the witness's life
    // to the text and gets it told when the text leaves the scene.
    ClearWitness(QGraphicsSimpleTextItem* text, QGraphicsRectItem* fill, Seen* seen)
        : QGraphicsItem(text), fill(fill), seen(seen) {}
    // The witness has nothing to show, but the base class leaves both this and paint() pure, so
    // both must be defined.
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    // Attaches a witness to the bar of the loading screen on `game`'s canvas.
    static void attach(const Halvoro& game, Seen* seen) {
        const auto texts = items_of<QGraphicsSimpleTextItem>(game);
        const auto rects = items_of<QGraphicsRectItem>(game);
        // A failed check here returns from attach() only. The failure is recorded, but the calling
        // case runs on without a witness.
        QCOMPARE(texts.size(), 1);
        QCOMPARE(rects.size(), 2);
        // The last rectangle is the fill, which lies above the frame. The new item is not deleted
        // by hand, because its parent, the text, owns it.
        new ClearWitness(texts.first(), rects.last(), seen);
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        // Removing the text removes this child first, while the bar's items still stand.
        if (change == ItemSceneChange && !value.value<QGraphicsScene*>()) {
            // Qt sends this change before it takes effect and passes the new scene as the value,
            // so a null scene means removal. At that point the parent still holds its last text,
            // and the fill its last width.
            seen->text = static_cast<QGraphicsSimpleTextItem*>(parentItem())->text();
            seen->fill_right = fill->rect().right();
        }
        return QGraphicsItem::itemChange(change, value);
    }

private:
    // Not owned and only read during the removal, so the fill must still exist when the text
    // leaves the scene.
    QGraphicsRectItem* fill;
    Seen* seen;
};

// A game put up on the language chooser, so that a case can lay out files before its loading
// screen looks for them.
std::unique_ptr<GameFixture> game_on_chooser(const QStringList& arguments) {
    // A GameFixture built with saved_english is already on its loading screen. Cases that use it
    // have to lay out their files before they build it, while those that start here may do so
    // afterwards.
    return std::make_unique<GameFixture>(QByteArray{}, arguments);
}

} // namespace

// Qt needs this to carry the enumeration in a test table. It has to stand at global scope, outside
// the unnamed namespace, and ahead of the first addColumn<Placed>.
Q_DECLARE_METATYPE(Placed)

class TestLoading : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the table
    // and the other runs once per row. A rename has to touch both, and each QFETCH must use the
    // type and name of its column.
    void screen_stacks_picture_frame_fill_and_text_data() {
        QTest::addColumn<Placed>("picture");
        QTest::addColumn<QSize>("picture_size");
        // A default QSize is invalid, and the case reads that as no picture expected.
        QTest::newRow("no picture") << Placed::nothing << QSize();
        QTest::newRow("a small picture") << Placed::picture << small_picture_size;
        // Cut at the canvas's edges: what lies beyond them is never read.
        QTest::newRow("a picture larger than the canvas")
            << Placed::large_picture << QSize(800, 600);
        QTest::newRow("a symbolic link to a picture")
            << Placed::link_to_picture << small_picture_size;
    }
    void screen_stacks_picture_frame_fill_and_text() {
        QFETCH(Placed, picture);
        QFETCH(QSize, picture_size);
        ProgramDir beside;
        QVERIFY(place(picture, beside.file(QStringLiteral("GAMEjpg.png"))));
        auto fixture = game_on_chooser({beside.program()});
        Halvoro& game = *fixture->game;
        game.show_loading_screen();

        const QList<QGraphicsItem*> items = items_bottom_up(game);
        const bool has_picture = picture_size.isValid();
        QCOMPARE(items.size(), has_picture ? 4 : 3);
        if (has_picture) {
            auto* image = dynamic_cast<QGraphicsPixmapItem*>(items[0]);
            QVERIFY(image);
            QCOMPARE(image->pos(), QPointF(0, 0));
            QCOMPARE(image->pixmap().size(), picture_size); // never scaled
            QCOMPARE(game.bg_image().size(), picture_size);
        }
        // Without a picture every item of the bar moves down one place, so the frame is item 0
        // instead of item 1.
        const int first_bar_item = has_picture ? 1 : 0;

        auto* frame = dynamic_cast<QGraphicsRectItem*>(items[first_bar_item]);
        QVERIFY(frame);
        QCOMPARE(game.canvas()->coords(*game.pb_bg()), (Bounds{100, 290, 700, 310}));
        QCOMPARE(frame->pen().color(), QColor(0x99, 0x99, 0x99));
        // Qt counts half the pen's width on each side into a rectangle's bounds. The exact 600 x
        // 20 checked next therefore holds only if the drawn rectangle is inset by half a pixel,
        // while coords() still reports the full box.
        QCOMPARE(frame->pen().widthF(), 1.0);
        QCOMPARE(frame->brush().style(), Qt::NoBrush);
        // A 1 px outline drawn inside the frame's box.
        QCOMPARE(frame->sceneBoundingRect(), QRectF(100, 290, 600, 20));

        auto* fill = dynamic_cast<QGraphicsRectItem*>(items[first_bar_item + 1]);
        QVERIFY(fill);
        QCOMPARE(game.canvas()->coords(*game.pb_fg()), (Bounds{100, 290, 100, 310}));
        // With an outline, a fill of zero width would still show as a line at 0 %, and its bounds
        // would reach outside the frame.
        QCOMPARE(fill->pen().style(), Qt::NoPen);
        QCOMPARE(fill->brush().color(), QColor(0x4a, 0x90, 0xe2));
        QCOMPARE(fill->rect().width(), 0.0);

        auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(items[first_bar_item + 2]);
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("0 %"));
        QCOMPARE(text->font().family(), QStringLiteral("Consolas"));
        QCOMPARE(text->font().pointSize(), 14);
        QCOMPARE(text->brush().color(), QColor(Qt::white));
        QCOMPARE(text->sceneBoundingRect().center(), QPointF(400, 330));
        // For the text, coords() gives the anchor point as a box without extent, not the area of
        // the letters. The anchor is the bar's middle, 20 px below its lower edge.
        QCOMPARE(game.canvas()->coords(*game.pb_text()), (Bounds{400, 330, 400, 330}));

        // The picture shows at its own size from the origin; the rest of the canvas stays white.
        const QImage shown = render(*game.canvas());
        const QImage expected = patterned_picture(small_picture_size);
        if (picture == Placed::nothing) {
            QCOMPARE(shown.pixelColor(10, 10), QColor(Qt::white));
        } else {
            // The small picture serves as the model for the large one too, since the pattern
            // depends on position alone. (49, 39) is the small picture's last pixel and (50, 40)
            // the first point past its corner, so the latter is white for the small picture and
            // coloured for the large one.
            QCOMPARE(shown.pixelColor(10, 10), expected.pixelColor(10, 10));
            QCOMPARE(shown.pixelColor(49, 39), expected.pixelColor(49, 39));
            const QColor beyond = shown.pixelColor(50, 40);
            QCOMPARE(beyond == QColor(Qt::white), picture_size == small_picture_size);
        }
    }

    void picture_is_looked_for_beside_the_program_only_data() {
        QTest::addColumn<bool>("bare_program_name");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("started by a path: the working directory's picture is not used")
            << false << false;
        QTest::newRow("started by its bare name: the working directory is beside it")
            << true << true;
    }
    void picture_is_looked_for_beside_the_program_only() {
        QFETCH(bool, bare_program_name);
        QFETCH(bool, drawn);
        ProgramDir elsewhere;
        // A bare name has no directory part, so the place beside the program is the working
        // directory itself.
        const QString program = bare_program_name ? QStringLiteral("halvoro") : elsewhere.program();
        auto fixture = game_on_chooser({program});
        // Has to come before show_loading_screen(), which is when the picture is looked for.
        QVERIFY(place(Placed::picture, QStringLiteral("GAMEjpg.png"))); // in the working directory
        fixture->game->show_loading_screen();
        QCOMPARE(items_of<QGraphicsPixmapItem>(*fixture->game).size(), drawn ? 1 : 0);
    }

    void info_line_names_loading_or_downloading_data() {
        QTest::addColumn<QByteArray>("lang_json");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<QString>("info");
        QTest::newRow("English at start")
            << QByteArray(R"({"lang": "en"})") << false << QStringLiteral("Loading...");
        QTest::newRow("English after a choice")
            << QByteArray(R"({"lang": "en"})") << true << QStringLiteral("Downloading language...");
        QTest::newRow("Chinese at start")
            << QByteArray(R"({"lang": "zh"})") << false << QStringLiteral("載入中…");
        QTest::newRow("Chinese after a choice")
            << QByteArray(R"({"lang": "zh"})") << true << QStringLiteral("正在下載語言...");
    }
    void info_line_names_loading_or_downloading() {
        QFETCH(QByteArray, lang_json);
        QFETCH(bool, downloading);
        QFETCH(QString, info);
        GameFixture fixture(lang_json);
        // No time is advanced, so the label compared next is what the call itself has set, not the
        // result of a later step.
        fixture.game->show_loading_screen(downloading);
        QCOMPARE(fixture.game->info_label()->text(), info);
    }

    void bar_steps_one_percent_every_15_ms_then_holds_before_the_menu_data() {
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<Placed>("music");
        QTest::newRow("at start, music beside the program") << false << Placed::placeholder;
        QTest::newRow("after a choice, no music") << true << Placed::nothing;
    }
    void bar_steps_one_percent_every_15_ms_then_holds_before_the_menu() {
        QFETCH(bool, downloading);
        QFETCH(Placed, music);
        ProgramDir beside;
        QVERIFY(place(music, beside.file(QStringLiteral("bgm.mp3"))));
        auto fixture = game_on_chooser({beside.program()});
        Halvoro& game = *fixture->game;
        VirtualTime& time = *fixture->time;
        game.show_loading_screen(downloading);
        ClearWitness::Seen seen;
        ClearWitness::attach(game, &seen);

        QCOMPARE(percent_shown(game), QStringLiteral("0 %"));
        for (int k = 1; k <= 99; ++k) {
            // Stopping 1 ms short of each step and then crossing it pins the step to the exact
            // millisecond: at 14 ms the text is still 0 %, at 15 ms it is 1 %. A bar that ran
            // early or late by 1 ms would fail.
            time.advance(step_ms - 1);
            QCOMPARE(percent_shown(game), QStringLiteral("%1 %").arg(k - 1));
            time.advance(1);
            QCOMPARE(percent_shown(game), QStringLiteral("%1 %").arg(k));
            QCOMPARE(fill_right_edge(game), 100.0 + 6 * k);
        }
        QCOMPARE(time.elapsed_ms(), ninety_nine_ms);

        // 1500 - 1485 - 1 = 14 ms, which leaves the clock at 1499, the last moment before the
        // finishing step.
        time.advance(finishing_step_ms - ninety_nine_ms - 1);
        QVERIFY(!game.is_loading_done());
        QCOMPARE(time.workers_started(), 0);
        QVERIFY(fixture->music->played.isEmpty());

        // One single step at 1500 ms marks the loading as done, sets need_restart for a chosen
        // language, starts the worker and asks for the music.
        time.advance(1);
        QVERIFY(game.is_loading_done());
        QCOMPARE(game.need_restart(), downloading);
        QCOMPARE(time.workers_started(), 1);
        if (music == Placed::nothing) {
            QVERIFY(fixture->music->played.isEmpty());
        } else {
            QCOMPARE(fixture->music->played, QStringList{beside.file(QStringLiteral("bgm.mp3"))});
            QCOMPARE(fixture->music->last_volume, 64);
        }
        // The finishing step leaves the bar as it was: 99 % all through the hold.
        QCOMPARE(percent_shown(game), QStringLiteral("99 %"));
        QCOMPARE(fill_right_edge(game), 694.0);

        // Brings the clock to 3499 ms, the last moment at which the bar still stands.
        time.advance(hold_ms - 1);
        QCOMPARE(percent_shown(game), QStringLiteral("99 %"));
        QVERIFY(!menu_is_up(*fixture, english_menu_info));

        time.advance(1);
        QVERIFY(menu_is_up(*fixture, english_menu_info));
        // The finishing call sets 100 % and clears the canvas in one go, so no check between two
        // advances could see it. The witness's record is the only evidence.
        QCOMPARE(seen.text, QStringLiteral("100 %"));
        QCOMPARE(seen.fill_right, 700.0);
        // Nothing may be left behind: neither a call in the scheduler nor one that the game still
        // counts as its own.
        QCOMPARE(time.pending(), 0);
        QCOMPARE(game.pending_calls(), 0);
        QCOMPARE(time.workers_started(), 1);
    }

    void music_is_asked_for_the_regular_file_beside_the_program_data() {
        QTest::addColumn<Placed>("music");
        QTest::addColumn<bool>("bare_program_name");
        QTest::addColumn<bool>("asked");
        QTest::newRow("a regular file") << Placed::placeholder << false << true;
        QTest::newRow("no file") << Placed::nothing << false << false;
        QTest::newRow("a directory named bgm.mp3") << Placed::directory << false << false;
        // The content behind the link plays no part, since the music is only recorded by its path.
        // The path expected is that of the link, not of its target.
        QTest::newRow("a symbolic link to a file") << Placed::link_to_picture << false << true;
        QTest::newRow("a dangling symbolic link") << Placed::dangling_link << false << false;
        QTest::newRow("started by its bare name: the working directory")
            << Placed::placeholder << true << true;
    }
    void music_is_asked_for_the_regular_file_beside_the_program() {
        QFETCH(Placed, music);
        QFETCH(bool, bare_program_name);
        QFETCH(bool, asked);
        ProgramDir beside;
        const QString program = bare_program_name ? QStringLiteral("halvoro") : beside.program();
        auto fixture = game_on_chooser({program});
        const QString music_path =
            bare_program_name ? QStringLiteral("bgm.mp3") : beside.file(QStringLiteral("bgm.mp3"));
        QVERIFY(place(music, music_path));
        fixture->game->show_loading_screen();
        // Stops right at the finishing step, where the request is made. The worker is counted in
        // every row, because it starts whether or not there is music.
        fixture->time->advance(finishing_step_ms);
        QCOMPARE(fixture->time->workers_started(), 1);
        QCOMPARE(fixture->music->played, asked ? QStringList{music_path} : QStringList{});
        // With or without music, the menu follows.
        fixture->finish_loading();
        QVERIFY(menu_is_up(*fixture, english_menu_info));
    }

    void music_in_the_working_directory_is_not_used_when_started_by_a_path() {
        ProgramDir elsewhere;
        auto fixture = game_on_chooser({elsewhere.program()});
        QVERIFY(place(Placed::placeholder, QStringLiteral("bgm.mp3")));
        fixture->game->show_loading_screen();
        // Runs past the finishing step, the moment at which music would be asked for; checked any
        // earlier, an empty list would prove nothing.
        fixture->finish_loading();
        QVERIFY(fixture->music->played.isEmpty());
    }

    void set_progress_clamps_and_sizes_the_fill_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("right_edge");
        QTest::newRow("below 0") << -5 << "0 %" << 100.0;
        QTest::newRow("0") << 0 << "0 %" << 100.0;
        QTest::newRow("1") << 1 << "1 %" << 106.0;
        QTest::newRow("50") << 50 << "50 %" << 400.0;
        QTest::newRow("99") << 99 << "99 %" << 694.0;
        QTest::newRow("100") << 100 << "100 %" << 700.0;
        QTest::newRow("above 100") << 150 << "100 %" << 700.0;
    }
    void set_progress_clamps_and_sizes_the_fill() {
        QFETCH(int, percent);
        QFETCH(QString, text);
        QFETCH(double, right_edge);
        GameFixture fixture;
        Halvoro& game = *fixture.game;
        game.set_progress(37); // a value to move away from
        QVERIFY(game.set_progress(percent));
        QCOMPARE(percent_shown(game), text);
        // Each percent is 6 px of the 600 px bar: 50 gives 100 + 6 * 50 = 400. Values are clamped
        // first, so 150 ends at 700 and -5 at 100.
        QCOMPARE(game.canvas()->coords(*game.pb_fg()), (Bounds{100, 290, right_edge, 310}));
        // The text stays centred however long it grows.
        const auto texts = items_of<QGraphicsSimpleTextItem>(game);
        QCOMPARE(texts.first()->sceneBoundingRect().center(), QPointF(400, 330));
    }

    void set_progress_fails_and_draws_nothing_once_the_frame_is_gone() {
        GameFixture fixture;
        Halvoro& game = *fixture.game;
        game.show_language_selection();
        // The chooser has cleared the canvas, so the frame is gone. The call must report this and
        // must not draw a new text or fill, which the item count confirms for both values.
        QVERIFY(!game.set_progress(50));
        QVERIFY(!game.set_progress(100));
        QCOMPARE(game.canvas()->item_count(), 0);
    }

    void a_bar_cleared_while_advancing_stops_without_finishing_data() {
        QTest::addColumn<int>("cleared_at_ms");
        QTest::newRow("at once") << 0;
        QTest::newRow("half way") << 700;
        // 1484 ms: the step to 99 % is still due and must find the frame gone, so the finishing
        // step is never scheduled.
        QTest::newRow("one step before 99 %") << ninety_nine_ms - 1;
    }
    void a_bar_cleared_while_advancing_stops_without_finishing() {
        QFETCH(int, cleared_at_ms);
        ProgramDir beside;
        QVERIFY(place(Placed::placeholder, beside.file(QStringLiteral("bgm.mp3"))));
        // The loading screen goes up as the game is built, so the clock's zero is also the start
        // of its bar.
        GameFixture fixture(GameFixture::saved_english, {beside.program()});
        Halvoro& game = *fixture.game;
        fixture.time->advance(cleared_at_ms);
        game.change_language(); // the chooser clears the canvas

        // The step that was due finds the frame gone and schedules nothing.
        fixture.time->advance(step_ms);
        // Steps lie 15 ms apart, so 15 ms always take in the one that was due: cleared at 700 ms,
        // it comes at 705 ms and the clock stops at 715 ms.
        QCOMPARE(fixture.time->pending(), 0);
        QCOMPARE(game.pending_calls(), 0);
        fixture.time->run_until_idle();
        QVERIFY(!game.is_loading_done());
        QVERIFY(!game.need_restart());
        QCOMPARE(fixture.time->workers_started(), 0);
        QVERIFY(fixture.music->played.isEmpty());
        QVERIFY(game.lang_frame());
        QCOMPARE(game.canvas()->item_count(), 0);
        QCOMPARE(game.info_label()->text(), QString());
    }

    void a_chooser_put_up_after_the_finishing_step_stays_data() {
        QTest::addColumn<int>("cleared_at_ms");
        // The finishing step does not look at the bar, so clearing it after 99 % is too late to
        // stop the finishing; the finishing call is what finds it gone.
        QTest::newRow("between 99 % and the finishing step") << ninety_nine_ms + 5;
        QTest::newRow("while the worker waits") << finishing_step_ms + 500;
        QTest::newRow("just before the finishing call") << menu_ms - 1;
    }
    void a_chooser_put_up_after_the_finishing_step_stays() {
        QFETCH(int, cleared_at_ms);
        ProgramDir beside;
        QVERIFY(place(Placed::placeholder, beside.file(QStringLiteral("bgm.mp3"))));
        GameFixture fixture(GameFixture::saved_english, {beside.program()});
        Halvoro& game = *fixture.game;
        fixture.time->advance(cleared_at_ms);
        game.change_language();
        fixture.time->run_until_idle();

        // The finishing step ran although the bar was gone, hence the flag, the worker and the
        // music. Only the menu stays away, which the chooser and the empty canvas show.
        QVERIFY(game.is_loading_done());
        QVERIFY(!game.need_restart());
        QCOMPARE(fixture.time->workers_started(), 1);
        QCOMPARE(fixture.music->played.size(), 1);
        QVERIFY(game.lang_frame());
        QCOMPARE(game.canvas()->item_count(), 0);
        QCOMPARE(game.info_label()->text(), QString());
        QCOMPARE(game.pending_calls(), 0);
    }

    void a_later_loading_screen_finishes_like_the_first_without_new_music() {
        ProgramDir beside;
        QVERIFY(place(Placed::placeholder, beside.file(QStringLiteral("bgm.mp3"))));
        GameFixture fixture(GameFixture::saved_english, {beside.program()});
        Halvoro& game = *fixture.game;
        fixture.finish_loading();
        QVERIFY(menu_is_up(fixture, english_menu_info));
        QVERIFY(!game.need_restart());
        QCOMPARE(fixture.music->played.size(), 1);

        game.change_language();
        // Puts up a second loading screen at once. Its times count from here, so the advances that
        // follow are relative to this moment.
        game.select_language(QStringLiteral("zh"));
        ClearWitness::Seen seen;
        ClearWitness::attach(game, &seen);
        fixture.time->advance(finishing_step_ms - 1);
        QCOMPARE(percent_shown(game), QStringLiteral("99 %"));
        // The one worker is left over from the first run; the second run adds its own only at its
        // finishing step.
        QCOMPARE(fixture.time->workers_started(), 1);
        QVERIFY(!game.need_restart());

        fixture.time->advance(1);
        QCOMPARE(fixture.time->workers_started(), 2);
        QVERIFY(game.need_restart());
        QCOMPARE(fixture.music->played.size(), 1); // the first run's music plays on

        fixture.time->advance(hold_ms - 1);
        QVERIFY(!menu_is_up(fixture, chinese_menu_info));
        fixture.time->advance(1);
        QVERIFY(menu_is_up(fixture, chinese_menu_info));
        QCOMPARE(seen.text, QStringLiteral("100 %"));
        QCOMPARE(fixture.music->played.size(), 1);
    }

    void a_replaced_screen_never_finishes_over_its_successor_data() {
        QTest::addColumn<int>("replaced_at_ms");
        QTest::newRow("between 99 % and the finishing step") << ninety_nine_ms + 5;
        QTest::newRow("while the worker waits") << finishing_step_ms + 500;
        QTest::newRow("just before the finishing call") << menu_ms - 1;
    }
    void a_replaced_screen_never_finishes_over_its_successor() {
        QFETCH(int, replaced_at_ms);
        ProgramDir beside;
        QVERIFY(place(Placed::placeholder, beside.file(QStringLiteral("bgm.mp3"))));
        GameFixture fixture(GameFixture::saved_english, {beside.program()});
        Halvoro& game = *fixture.game;
        fixture.time->advance(replaced_at_ms);
        game.change_language();
        game.select_language(QStringLiteral("zh"));
        ClearWitness::Seen seen;
        ClearWitness::attach(game, &seen);

        // The first screen's finishing call comes and goes: the newer bar advances untouched.
        VirtualTime& time = *fixture.time;
        // The clock is set by its absolute time, to 3500 ms after the first screen went up,
        // whatever the row's moment of replacement was.
        time.advance(menu_ms - time.elapsed_ms());
        // Whole steps the newer bar has made so far, held at 99 because the bar waits there.
        // Replaced at 1490 ms: 2010 / 15 = 134, so 99. Replaced at 3499 ms: 1 / 15 = 0.
        const int newer_count = std::min((menu_ms - replaced_at_ms) / step_ms, 99);
        QCOMPARE(percent_shown(game), QStringLiteral("%1 %").arg(newer_count));
        QCOMPARE(game.info_label()->text(), QStringLiteral("正在下載語言..."));
        QVERIFY(fixture.canvas_buttons().isEmpty());

        // The newer screen finishes with its own worker and its own call.
        const int newer_menu_ms = replaced_at_ms + menu_ms;
        time.advance(newer_menu_ms - 1 - time.elapsed_ms());
        // One worker for each screen: the first screen's finishing step still runs after its
        // replacement, even when that came at 1490 ms.
        QCOMPARE(time.workers_started(), 2);
        QVERIFY(game.need_restart());
        QVERIFY(fixture.canvas_buttons().isEmpty());
        time.advance(1);
        QVERIFY(menu_is_up(fixture, chinese_menu_info));
        QCOMPARE(seen.text, QStringLiteral("100 %"));
        QCOMPARE(fixture.music->played.size(), 1);
        QCOMPARE(fixture.time->pending(), 0);
    }

    void an_unreadable_picture_draws_nothing_and_the_bar_runs_on_data() {
        QTest::addColumn<Placed>("picture");
        QTest::newRow("a directory") << Placed::directory;
        QTest::newRow("a dangling symbolic link") << Placed::dangling_link;
        QTest::newRow("garbage") << Placed::garbage;
        QTest::newRow("an empty file") << Placed::empty;
        QTest::newRow("a truncated PNG") << Placed::truncated;
        QTest::newRow("a JPEG under the PNG name") << Placed::jpeg_under_png_name;
        QTest::newRow("a header claiming 100000 x 100000") << Placed::header_claiming_100000_square;
        QTest::newRow("a header claiming 6000 x 6000") << Placed::header_claiming_6000_square;
    }
    void an_unreadable_picture_draws_nothing_and_the_bar_runs_on() {
        QFETCH(Placed, picture);
        ProgramDir beside;
        QVERIFY(place(picture, beside.file(QStringLiteral("GAMEjpg.png"))));
        auto fixture = game_on_chooser({beside.program()});
        Halvoro& game = *fixture->game;
        game.show_loading_screen();

        // A picture that cannot be used leaves neither an item nor a stored image, and the three
        // items counted below are the bar's own, so nothing stands in for it.
        QVERIFY(items_of<QGraphicsPixmapItem>(game).isEmpty());
        QVERIFY(game.bg_image().isNull());
        QCOMPARE(items_bottom_up(game).size(), 3);
        QCOMPARE(game.info_label()->text(), QStringLiteral("Loading..."));
        QCOMPARE(percent_shown(game), QStringLiteral("0 %"));
        fixture->time->advance(ninety_nine_ms);
        QCOMPARE(percent_shown(game), QStringLiteral("99 %"));
        fixture->finish_loading();
        QVERIFY(menu_is_up(*fixture, english_menu_info));
    }

    void real_timers_and_worker_bring_the_menu_after_99_percent() {
        // The production scheduler and clock with a real worker thread; only the sound is recorded.
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        // The working directory must change before lang.json is written, since that name is
        // relative, and both files must be there before the game is built.
        QDir::setCurrent(dir.path());
        QVERIFY(write_file(QStringLiteral("lang.json"), GameFixture::saved_english));
        QVERIFY(place(Placed::placeholder, dir.filePath(QStringLiteral("bgm.mp3"))));
        // Shared, so that the case can still read the record after handing the music over to the
        // game.
        auto music = std::make_shared<RecordingMusic>();
        auto root = std::make_unique<QWidget>();
        auto* game =
            new Halvoro(root.get(), {std::make_shared<SteadyClock>(),
                                     std::make_shared<QtScheduler>(),
                                     std::make_shared<SeededRandom>(1),
                                     music,
                                     {QFile::encodeName(dir.filePath(QStringLiteral("halvoro")))}});
        root->show();
        ClearWitness::Seen seen;
        ClearWitness::attach(*game, &seen);

        // Waiting for 99 % is dependable because it stands for about two seconds. Any lower value
        // lasts only some 15 ms and could slip by between two looks.
        QTRY_COMPARE_WITH_TIMEOUT(percent_shown(*game), QStringLiteral("99 %"),
                                  real_time_patience_ms);
        QVERIFY(game->info_label()->text() != english_menu_info);
        QTRY_COMPARE_WITH_TIMEOUT(game->info_label()->text(), english_menu_info,
                                  real_time_patience_ms);
        QCOMPARE(items_of<QGraphicsProxyWidget>(*game).size(), 3);
        QCOMPARE(seen.text, QStringLiteral("100 %"));
        QCOMPARE(seen.fill_right, 700.0);
        QVERIFY(game->is_loading_done());
        QCOMPARE(music->played, QStringList{dir.filePath(QStringLiteral("bgm.mp3"))});
        QCOMPARE(game->pending_calls(), 0);
        // The game goes first, then the working directory is put back, and only then does dir
        // delete itself, so the directory removed is no longer the current one.
        root.reset();
        QDir::setCurrent(previous);
    }
};

// Supplies main() with an application object, which the widgets need. The generated code is
// included below because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestLoading)
#include "test_loading.moc"
