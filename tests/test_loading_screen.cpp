// SPDX-License-Identifier: GPL-3.0-or-later
// The loading screen's items: the picture beside the program under the bar's frame, fill and
// percentage, the info line that names loading or downloading, what the progress call draws, and
// the pictures that cannot be read.
#include "loading_kit.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QTest>

using namespace halvoro;
using namespace halvoro::loading;

namespace {

// Puts a picture variant beside the program or a saved language in place, has the game show its
// loading screen, and checks the result as scene items, as canvas coordinates and as painted
// pixels. Files are placed before the screen is shown, because the picture is looked up when the
// screen is drawn. The item checks rely on stacking order from the bottom up, the coordinate
// checks on a bar 600 units wide, and the pixel checks on this helper, which paints the canvas's
// scene into an off-screen image. Progress is then driven by direct calls or by the fixture's
// virtual time.
QImage render(const Canvas& canvas) {
    QImage image(Canvas::width_px, Canvas::height_px, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so it is filled before anything is painted. Pixels
    // that nothing paints then read as white, which the tests take to mean "no picture here".
    image.fill(Qt::white);
    QPainter painter(&image);
    // The scene rectangle is mapped onto the whole image. When both have the same size, one scene
    // unit becomes one pixel, and the pixel checks at fixed points depend on that.
    canvas.scene()->render(&painter, QRectF(image.rect()), canvas.sceneRect());
    return image;
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data. The
// tests build their own fixtures, so no game is carried over from one row to the next.
class TestLoadingScreen : public QObject {
    Q_OBJECT

private slots:
    void screen_stacks_picture_frame_fill_and_text_data() {
        QTest::addColumn<Placed>("picture");
        QTest::addColumn<QSize>("picture_size");
        // A default QSize is invalid, and the test reads that as "expect no picture item". A new
        // row without a picture must keep it so, or the item count expected below will be wrong.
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
        LoadingBeside fixture(picture, QStringLiteral("GAMEjpg.png"));
        QVERIFY(fixture.placed);
        Halvoro& game = *fixture.game;

        // Index 0 is the lowest item, so the positions checked below are also the stacking order.
        // The picture has to come first, or it would cover the bar.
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
        // With a picture the bar's items sit at 1, 2 and 3; without one they move down to 0, 1 and
        // 2.
        const int first_bar_item = has_picture ? 1 : 0;

        // The cast gives null when the item at this place has another type, so a wrong order fails
        // at the check below instead of reading the wrong object.
        auto* frame = dynamic_cast<QGraphicsRectItem*>(items[first_bar_item]);
        QVERIFY(frame);
        QCOMPARE(game.canvas()->coords(*game.pb_bg()), (Bounds{100, 290, 700, 310}));
        QCOMPARE(frame->pen().color(), QColor(0x99, 0x99, 0x99));
        QCOMPARE(frame->pen().widthF(), 1.0);
        // The frame has no brush, so the picture beneath shows through the part of the bar that is
        // not yet filled.
        QCOMPARE(frame->brush().style(), Qt::NoBrush);
        // A 1 px outline drawn inside the frame's box.
        QCOMPARE(frame->sceneBoundingRect(), QRectF(100, 290, 600, 20));

        auto* fill = dynamic_cast<QGraphicsRectItem*>(items[first_bar_item + 1]);
        QVERIFY(fill);
        // At 0 % the left and right edges are both 100: the fill exists from the start with no
        // width, and progress moves its right edge.
        QCOMPARE(game.canvas()->coords(*game.pb_fg()), (Bounds{100, 290, 100, 310}));
        // An outline would still show as a thin line around a fill of no width, so the fill must
        // have no pen.
        QCOMPARE(fill->pen().style(), Qt::NoPen);
        QCOMPARE(fill->brush().color(), QColor(0x4a, 0x90, 0xe2));
        QCOMPARE(fill->rect().width(), 0.0);

        auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(items[first_bar_item + 2]);
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("0 %"));
        // QFont::family() returns the name that was asked for, not the font found for it, so this
        // also holds on a machine without Consolas.
        QCOMPARE(text->font().family(), QStringLiteral("Consolas"));
        QCOMPARE(text->font().pointSize(), 14);
        QCOMPARE(text->brush().color(), QColor(Qt::white));
        QCOMPARE(text->sceneBoundingRect().center(), QPointF(400, 330));
        // For the text, coords gives the anchor point twice and not the box of the glyphs. The
        // line above checks the box itself, whose centre must fall on that same point, halfway
        // along the bar: (100 + 700) / 2 = 400.
        QCOMPARE(game.canvas()->coords(*game.pb_text()), (Bounds{400, 330, 400, 330}));

        // The picture shows at its own size from the origin; the rest of the canvas stays white.
        const QImage shown = render(*game.canvas());
        // The small pattern serves the large row too, since the points compared lie inside the
        // small picture's area and must look the same in both.
        const QImage expected = patterned_picture(small_picture_size);
        if (picture == Placed::nothing) {
            QCOMPARE(shown.pixelColor(10, 10), QColor(Qt::white));
        } else {
            QCOMPARE(shown.pixelColor(10, 10), expected.pixelColor(10, 10));
            QCOMPARE(shown.pixelColor(49, 39), expected.pixelColor(49, 39));
            // This point is one pixel past the small picture's corner on both axes. With the small
            // picture it must be white, as nothing reaches it; with the 800 x 600 one it must not
            // be. Comparing the two conditions covers both cases in one line.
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
        const QString program = bare_program_name ? QStringLiteral("halvoro") : elsewhere.program();
        // The game starts on the chooser, so no loading screen has been drawn before the picture
        // is placed.
        auto fixture = game_on_chooser({program});
        // The relative name puts the picture in the working directory. That is the program's own
        // directory only if the program was started by a bare name, without a directory part.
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
        // A game with a saved language already shows a loading screen when it starts. This call
        // puts up another, so the text checked comes from the flag passed here.
        fixture.game->show_loading_screen(downloading);
        QCOMPARE(fixture.game->info_label()->text(), info);
    }

    void set_progress_clamps_and_sizes_the_fill_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        // The right edge is 100 + 6 x percent after clamping: 50 gives 400 and 99 gives 694, while
        // -5 counts as 0 and gives 100, and 150 counts as 100 and gives 700.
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
        QCOMPARE(game.canvas()->coords(*game.pb_fg()), (Bounds{100, 290, right_edge, 310}));
        // The text stays centred however long it grows.
        const auto texts = items_of<QGraphicsSimpleTextItem>(game);
        QCOMPARE(texts.first()->sceneBoundingRect().center(), QPointF(400, 330));
    }

    // Showing the chooser clears the canvas and takes the bar's frame with it. From then on
    // set_progress reports false, which is how a caller learns that its bar has gone.
    void set_progress_fails_and_draws_nothing_once_the_frame_is_gone() {
        GameFixture fixture;
        Halvoro& game = *fixture.game;
        game.show_language_selection();
        QVERIFY(!game.set_progress(50));
        // The full value is tried as well, so that completing the bar is no exception to the rule.
        QVERIFY(!game.set_progress(100));
        QCOMPARE(game.canvas()->item_count(), 0);
    }

    void an_unreadable_picture_draws_nothing_and_the_bar_runs_on_data() {
        QTest::addColumn<Placed>("picture");
        QTest::newRow("a directory") << Placed::directory;
        QTest::newRow("a dangling symbolic link") << Placed::dangling_link;
        QTest::newRow("garbage") << Placed::garbage;
        QTest::newRow("an empty file") << Placed::empty;
        QTest::newRow("a truncated PNG") << Placed::truncated;
        QTest::newRow("a JPEG under the PNG name") << Placed::jpeg_under_png_name;
        // The file is small but its header asks for a huge image: at 4 bytes a pixel, 100000 x
        // 100000 would take 40 GB and 6000 x 6000 still 144 MB. Both have to be turned down like a
        // damaged file.
        QTest::newRow("a header claiming 100000 x 100000") << Placed::header_claiming_100000_square;
        QTest::newRow("a header claiming 6000 x 6000") << Placed::header_claiming_6000_square;
    }
    void an_unreadable_picture_draws_nothing_and_the_bar_runs_on() {
        QFETCH(Placed, picture);
        LoadingBeside fixture(picture, QStringLiteral("GAMEjpg.png"));
        QVERIFY(fixture.placed);
        Halvoro& game = *fixture.game;

        QVERIFY(items_of<QGraphicsPixmapItem>(game).isEmpty());
        QVERIFY(game.bg_image().isNull());
        // Frame, fill and text remain: a failed picture leaves no empty item behind that would
        // shift the stacking order.
        QCOMPARE(items_bottom_up(game).size(), 3);
        QCOMPARE(game.info_label()->text(), QStringLiteral("Loading..."));
        QCOMPARE(percent_shown(game), QStringLiteral("0 %"));
        fixture.time->advance(ninety_nine_ms);
        QCOMPARE(percent_shown(game), QStringLiteral("99 %"));
        fixture.finish_loading();
        QVERIFY(menu_is_up(fixture, english_menu_info));
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file; without it the class's
// meta-object code is missing at link time.
QTEST_MAIN(TestLoadingScreen)
#include "test_loading_screen.moc"
