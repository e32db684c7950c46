// SPDX-License-Identifier: GPL-3.0-or-later
// On a screen of several device pixels per canvas pixel the whole window scales: the canvas keeps
// its 800 x 600 coordinates for hits, trails and rings, while lines and texts are drawn at the
// device's resolution. CTest runs this file twice, once with QT_SCALE_FACTOR=2.
#include "rules/level.h"
#include "rules/presets.h"

#include "game_fixture.h"
#include "scene_probe.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace halvoro;
using namespace halvoro::probe;

namespace {

constexpr QPoint first_circle{150, 150};
constexpr int dark_grey_max = 64;
constexpr int light_grey_min = 224;
constexpr int hold_ms = 100;

// The scale the run was started with; Qt reads the same variable.
qreal expected_scale() {
    bool ok = false;
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? scale : 1.0;
}

std::shared_ptr<ScriptedRandom> five_around_first() {
    auto random = std::make_shared<ScriptedRandom>();
    random->numbers = {first_circle.x(), first_circle.y(), 400, 150, 650, 150, 150, 450, 650, 450};
    random->coins = {true, false, true, false, true};
    return random;
}

// The device pixel that shows the canvas point `at`.
QPoint device_pixel(QPointF at, qreal scale) {
    return {static_cast<int>(std::floor(at.x() * scale)),
            static_cast<int>(std::floor(at.y() * scale))};
}

// The device pixel that shows the middle of canvas pixel `canvas_px`.
QPoint device_pixel(QPoint canvas_px, qreal scale) {
    return device_pixel(QPointF(canvas_px) + QPointF(0.5, 0.5), scale);
}

bool dark(const QImage& image, QPoint device_px) {
    return qGray(image.pixel(device_px)) <= dark_grey_max;
}

bool light(const QImage& image, QPoint device_px) {
    return qGray(image.pixel(device_px)) >= light_grey_min;
}

// Aligned blocks of scale x scale device pixels inside `canvas_area` whose pixels differ: none at
// all when the canvas was painted at its own resolution and blown up.
int blocks_with_detail(const QImage& image, QRect canvas_area, int scale) {
    int found = 0;
    for (int y = canvas_area.top(); y <= canvas_area.bottom(); ++y) {
        for (int x = canvas_area.left(); x <= canvas_area.right(); ++x) {
            const QRgb first = image.pixel(x * scale, y * scale);
            bool differs = false;
            for (int dy = 0; dy < scale && !differs; ++dy) {
                for (int dx = 0; dx < scale && !differs; ++dx)
                    differs = image.pixel(x * scale + dx, y * scale + dy) != first;
            }
            found += differs ? 1 : 0;
        }
    }
    return found;
}

QImage grab_canvas(Canvas& canvas) {
    return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A picture of four plain quarters, to tell where each part of it lands on the canvas.
QImage quartered_picture() {
    QImage picture(Canvas::width_px, Canvas::height_px, QImage::Format_RGB32);
    const int half_w = Canvas::width_px / 2;
    const int half_h = Canvas::height_px / 2;
    QPainter painter(&picture);
    painter.fillRect(0, 0, half_w, half_h, Qt::red);
    painter.fillRect(half_w, 0, half_w, half_h, Qt::green);
    painter.fillRect(0, half_h, half_w, half_h, Qt::blue);
    painter.fillRect(half_w, half_h, half_w, half_h, Qt::yellow);
    return picture;
}

} // namespace

class TestHighDpi : public QObject {
    Q_OBJECT

private slots:
    void canvas_keeps_its_size_in_canvas_pixels_at_the_screens_ratio() {
        const qreal scale = expected_scale();
        GameFixture fixture;
        Canvas& canvas = *fixture.game->canvas();
        QCOMPARE(canvas.devicePixelRatioF(), scale);
        QCOMPARE(canvas.viewport()->size(), QSize(Canvas::width_px, Canvas::height_px));
        QCOMPARE(canvas.sceneRect(), QRectF(0, 0, Canvas::width_px, Canvas::height_px));
        const QPixmap shot = canvas.grab();
        QCOMPARE(shot.devicePixelRatio(), scale);
        QCOMPARE(shot.size(),
                 QSize(qRound(Canvas::width_px * scale), qRound(Canvas::height_px * scale)));
    }

    void a_press_at_a_circles_edge_is_judged_in_canvas_pixels_data() {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("hit");
        QTest::newRow("40 px right") << QPoint(40, 0) << true;
        QTest::newRow("40 px up") << QPoint(0, -40) << true;
        QTest::newRow("41 px right") << QPoint(41, 0) << false;
        QTest::newRow("41 px down") << QPoint(0, 41) << false;
        QTest::newRow("28 px each way, 39.6 px off") << QPoint(-28, 28) << true;
        QTest::newRow("29 px each way, 41.0 px off") << QPoint(29, -29) << false;
    }
    void a_press_at_a_circles_edge_is_judged_in_canvas_pixels() {
        QFETCH(QPoint, offset);
        QFETCH(bool, hit);
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            five_around_first());
        play_preset(*fixture.game, normal_preset);
        const CircleRecord& circle = fixture.game->current_circles().front();
        QCOMPARE(QPoint(circle.x, circle.y), first_circle);
        Canvas& canvas = *fixture.game->canvas();
        QWindow* window = fixture.root->windowHandle();
        // Window coordinates of the canvas point; Qt turns them into the screen's own pixels.
        const QPoint at = canvas.viewport()->mapTo(fixture.root.get(), first_circle + offset);

        fixture.time->advance(hold_ms);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QCOMPARE(circle.pressed_time.has_value(), hit);
        fixture.time->advance(hold_ms);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QCOMPARE(circle.done, hit);
    }

    void outlines_and_texts_are_drawn_at_the_devices_resolution() {
        const qreal scale = expected_scale();
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            five_around_first());
        play_preset(*fixture.game, normal_preset);
        Canvas& canvas = *fixture.game->canvas();
        const Bounds box{500, 250, 600, 300};
        canvas.create_rectangle(box, QStringLiteral("black"), QString(), 1);
        const QImage shot = grab_canvas(canvas);

        // The 1 px outline fills canvas pixel column 500 (and row 250) wholly, the device pixels
        // on either side stay white: drawn crisp, not smeared over a neighbour.
        for (const int y : {260, 275, 290}) {
            const QPoint inside = device_pixel(QPointF(box.x0, y + 0.5), scale);
            QVERIFY(dark(shot, inside));
            QVERIFY(dark(shot, inside + QPoint(qCeil(scale) - 1, 0)));
            QVERIFY(light(shot, inside - QPoint(1, 0)));
            QVERIFY(light(shot, inside + QPoint(qCeil(scale), 0)));
        }
        const QPoint top = device_pixel(QPointF(550.5, box.y0), scale);
        QVERIFY(dark(shot, top));
        QVERIFY(light(shot, top - QPoint(0, 1)));
        QVERIFY(light(shot, top + QPoint(0, qCeil(scale))));

        // The circle's 2 px outline reaches its radius of 40 canvas pixels, and no further.
        const QPointF rightmost(first_circle.x() + circle_radius_px, first_circle.y());
        QVERIFY(dark(shot, device_pixel(rightmost, scale) - QPoint(1, 0)));
        QVERIFY(light(shot, device_pixel(rightmost, scale) + QPoint(1, 0)));

        // Curves and letters carry detail finer than a canvas pixel when the device has it.
        const int whole_scale = qRound(scale);
        if (whole_scale > 1) {
            const QRect around_circle(first_circle - QPoint(42, 42), QSize(84, 84));
            QVERIFY(blocks_with_detail(shot, around_circle, whole_scale) > 0);
            const QRect inside_circle(first_circle - QPoint(20, 20), QSize(40, 40));
            QVERIFY(blocks_with_detail(shot, inside_circle, whole_scale) > 0);
        }
    }

    void loading_picture_covers_the_canvas_at_its_canvas_size() {
        const qreal scale = expected_scale();
        QTemporaryDir program_dir;
        QVERIFY(quartered_picture().save(program_dir.filePath(QStringLiteral("GAMEjpg.png"))));
        // English is saved, so the game opens on the loading screen with the picture.
        GameFixture fixture(GameFixture::saved_english,
                            {program_dir.filePath(QStringLiteral("halvoro"))});
        Canvas& canvas = *fixture.game->canvas();
        QGraphicsPixmapItem* picture = nullptr;
        for (QGraphicsItem* item : canvas.scene()->items()) {
            if (auto* pixmap = qgraphicsitem_cast<QGraphicsPixmapItem*>(item))
                picture = pixmap;
        }
        QVERIFY(picture);
        QCOMPARE(picture->sceneBoundingRect(), QRectF(0, 0, Canvas::width_px, Canvas::height_px));

        // Away from the bar and its text, every quarter lies where it lies in the picture.
        const QImage shot = grab_canvas(canvas);
        const QList<std::pair<QPoint, QColor>> samples{
            {{5, 5}, Qt::red},        {{390, 100}, Qt::red},    {{410, 100}, Qt::green},
            {{799, 0}, Qt::green},    {{0, 599}, Qt::blue},     {{390, 500}, Qt::blue},
            {{410, 500}, Qt::yellow}, {{799, 599}, Qt::yellow},
        };
        for (const auto& [canvas_px, colour] : samples)
            QCOMPARE(shot.pixelColor(device_pixel(canvas_px, scale)), colour);
        const QPoint last_device_px(shot.width() - 1, shot.height() - 1);
        QCOMPARE(shot.pixelColor(last_device_px), QColor(Qt::yellow));
    }
};

QTEST_MAIN(TestHighDpi)
#include "test_high_dpi.moc"
