// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas keeps the promises every screen relies on: ids that never come back, harmless stale
// ids, stacking by creation, buttons on top, shapes inside their boxes, texts centred.
#include "app/canvas.h"

#include <QFrame>
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace halvoro;

namespace {

QImage render(Canvas& canvas) {
    QImage image(Canvas::width_px, Canvas::height_px, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas.scene()->render(&painter, QRectF(image.rect()), canvas.sceneRect());
    return image;
}

QGraphicsItem* top_item_at(Canvas& canvas, QPointF pos) {
    const auto found = canvas.scene()->items(pos, Qt::IntersectsItemShape, Qt::DescendingOrder);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class TestCanvas : public QObject {
    Q_OBJECT

private slots:
    void ids_start_at_one_and_never_come_back() {
        Canvas canvas;
        const ItemId first = canvas.create_oval({0, 0, 10, 10});
        const ItemId second = canvas.create_rectangle({0, 0, 10, 10});
        QCOMPARE(first, 1);
        QCOMPARE(second, 2);
        canvas.remove(second);
        canvas.clear();
        QCOMPARE(canvas.create_text({5, 5}, QStringLiteral("x"), QFont()), 3);
    }

    void stale_ids_change_nothing_and_have_no_coords() {
        Canvas canvas;
        const ItemId gone = canvas.create_oval({0, 0, 10, 10});
        const ItemId kept = canvas.create_oval({20, 20, 40, 40}, QStringLiteral("red"), 2);
        canvas.remove(gone);
        QCOMPARE(canvas.coords(gone), std::nullopt);
        canvas.set_coords(gone, {1, 1, 2, 2});
        canvas.configure(gone, {.outline = QStringLiteral("green"), .width = 3});
        canvas.remove(gone);
        QCOMPARE(canvas.item_count(), 1);
        QCOMPARE(canvas.coords(kept), (Bounds{20, 20, 40, 40}));

        canvas.clear();
        QCOMPARE(canvas.coords(kept), std::nullopt);
        canvas.set_coords(kept, {0, 0, 5, 5});
        QCOMPARE(canvas.item_count(), 0);
        QVERIFY(canvas.scene()->items().isEmpty());
    }

    void later_items_lie_above_and_buttons_above_all() {
        Canvas canvas;
        canvas.create_rectangle({0, 0, 100, 100}, QString(), QStringLiteral("red"));
        auto* button = new QPushButton(QStringLiteral("b"));
        canvas.embed_button({50, 50}, button);
        const ItemId later =
            canvas.create_rectangle({0, 0, 100, 100}, QString(), QStringLiteral("blue"));
        QCOMPARE(render(canvas).pixelColor(2, 2), QColor(Qt::blue));
        // The button was embedded before the blue square and still lies above it.
        QVERIFY(dynamic_cast<QGraphicsProxyWidget*>(top_item_at(canvas, {50, 50})));
        canvas.remove(later);
        QCOMPARE(render(canvas).pixelColor(2, 2), QColor(Qt::red));
    }

    void outlines_are_drawn_inside_their_box_data() {
        QTest::addColumn<double>("width");
        QTest::newRow("1 px") << 1.0;
        QTest::newRow("3 px") << 3.0;
    }
    void outlines_are_drawn_inside_their_box() {
        QFETCH(double, width);
        Canvas canvas;
        canvas.setRenderHint(QPainter::Antialiasing, false);
        canvas.create_rectangle({100, 100, 200, 150}, QStringLiteral("#000"), QString(), width);
        QImage image(Canvas::width_px, Canvas::height_px, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        canvas.scene()->render(&painter, QRectF(image.rect()), canvas.sceneRect());
        painter.end();
        const int w = static_cast<int>(width);
        QCOMPARE(image.pixelColor(100, 120), QColor(Qt::black)); // first pixel inside the box
        QCOMPARE(image.pixelColor(100 + w - 1, 120), QColor(Qt::black));
        QCOMPARE(image.pixelColor(100 + w, 120), QColor(Qt::white));
        QCOMPARE(image.pixelColor(99, 120), QColor(Qt::white)); // nothing spills outside
        QCOMPARE(image.pixelColor(150, 99), QColor(Qt::white));
    }

    void colours_follow_their_web_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("green is the web green") << "green" << QColor(0, 128, 0);
        QTest::newRow("red") << "red" << QColor(255, 0, 0);
        QTest::newRow("three digits") << "#999" << QColor(0x99, 0x99, 0x99);
        QTest::newRow("six digits") << "#4a90e2" << QColor(0x4a, 0x90, 0xe2);
    }
    void colours_follow_their_web_names() {
        QFETCH(QString, name);
        QFETCH(QColor, expected);
        Canvas canvas;
        canvas.create_rectangle({10, 10, 60, 60}, QString(), name);
        QCOMPARE(render(canvas).pixelColor(30, 30), expected);
    }

    void texts_are_centred_on_their_point() {
        Canvas canvas;
        const ItemId id = canvas.create_text({400, 330}, QStringLiteral("99 %"), QFont());
        QGraphicsItem* item = canvas.scene()->items().first();
        QCOMPARE(item->sceneBoundingRect().center(), QPointF(400, 330));
        canvas.configure(id, {.text = QStringLiteral("100 % and then some")});
        QCOMPARE(item->sceneBoundingRect().center(), QPointF(400, 330));
    }

    void clear_removes_buttons_but_leaves_panels() {
        QWidget window;
        Canvas* canvas = new Canvas(&window);
        auto* panel = new QFrame(&window);
        QPointer<QPushButton> button = new QPushButton(QStringLiteral("b"));
        canvas->embed_button({400, 300}, button);
        canvas->create_oval({0, 0, 10, 10});
        canvas->clear();
        QCOMPARE(canvas->item_count(), 0);
        QVERIFY(canvas->scene()->items().isEmpty());
        QTRY_VERIFY(button.isNull()); // freed once the event loop turns
        QCOMPARE(panel->parentWidget(), &window);
    }
};

QTEST_MAIN(TestCanvas)
#include "test_canvas.moc"
