// SPDX-License-Identifier: GPL-3.0-or-later
// The window, the first screen, the input routes, the difficulty menu and the building of levels,
// driven through the real view.
#include "game_fixture.h"

#include "rules/presets.h"

#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QPen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace halvoro;

namespace {

template <typename Item> QList<Item*> items_of(const Halvoro& game) {
    QList<Item*> found;
    for (QGraphicsItem* item : game.canvas()->scene()->items(Qt::AscendingOrder)) {
        if (auto* typed = dynamic_cast<Item*>(item))
            found << typed;
    }
    // The scene keeps no stacking order without an index; z is the creation order.
    std::sort(found.begin(), found.end(),
              [](const Item* a, const Item* b) { return a->zValue() < b->zValue(); });
    return found;
}

// A press of Escape as the shortcut map sees it, the repeats of a held key included.
void send_escape(QWidget* target, bool repeat) {
    if (!repeat) {
        QTest::keyClick(target, Qt::Key_Escape);
        return;
    }
    // QTest has no repeating key press; this is the entry its own key clicks go through.
    qt_sendShortcutOverrideEvent(target, 0, Qt::Key_Escape, Qt::NoModifier, QString(), true);
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void window_holds_canvas_and_info_line_in_place() {
        GameFixture fixture;
        QWidget* root = fixture.root.get();
        QCOMPARE(root->windowTitle(), QStringLiteral("Halvoro"));
        QCOMPARE(root->size(), QSize(900, 720));
        QCOMPARE(fixture.game->canvas()->geometry(), QRect(50, 6, 800, 600));
        QCOMPARE(fixture.game->canvas()->sceneRect(), QRectF(0, 0, 800, 600));
        QLabel* info = fixture.game->info_label();
        QCOMPARE(info->font().family(), QStringLiteral("Arial"));
        QCOMPARE(info->font().pointSize(), 16);
        QCOMPARE(info->y(), 612);
        QVERIFY(qAbs(info->geometry().center().x() - 450) <= 1); // centred, to the pixel
        QCOMPARE(fixture.music->outputs_opened, 1);
    }

    void the_window_may_be_made_smaller_and_cuts_what_it_holds_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("canvas_at"); // in the window
        QTest::addColumn<int>("info_centre_x");
        QTest::newRow("as it opens") << QSize(900, 720) << QPoint(50, 6) << 450;
        QTest::newRow("a little smaller") << QSize(850, 650) << QPoint(50, 6) << 450;
        QTest::newRow("narrower than the canvas") << QSize(600, 400) << QPoint(50, 6) << 450;
        QTest::newRow("a sliver") << QSize(120, 80) << QPoint(50, 6) << 450;
        QTest::newRow("larger: the top centre") << QSize(1200, 900) << QPoint(200, 6) << 600;
    }
    void the_window_may_be_made_smaller_and_cuts_what_it_holds() {
        QFETCH(QSize, size);
        QFETCH(QPoint, canvas_at);
        QFETCH(int, info_centre_x);
        GameFixture fixture;
        QWidget* root = fixture.root.get();
        // Nothing asks the window system for a least size.
        QCOMPARE(root->minimumSize(), QSize(0, 0));
        root->resize(size);
        QTRY_COMPARE(root->size(), size);
        Canvas* canvas = fixture.game->canvas();
        QCOMPARE(canvas->size(), QSize(800, 600));
        QCOMPARE(canvas->mapTo(root, QPoint(0, 0)), canvas_at);
        QCOMPARE(canvas->sceneRect(), QRectF(0, 0, 800, 600));
        QLabel* info = fixture.game->info_label();
        QCOMPARE(info->mapTo(root, QPoint(0, 0)).y(), 612);
        QVERIFY(qAbs(info->mapTo(root, info->rect().center()).x() - info_centre_x) <= 1);
        // Back to its first size, everything is where it was.
        root->resize(900, 720);
        QTRY_COMPARE(canvas->mapTo(root, QPoint(0, 0)), QPoint(50, 6));
    }

    void the_saved_value_decides_the_first_screen_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("chooser");
        QTest::addColumn<QString>("info");
        const QString english = QStringLiteral("Loading...");
        QTest::newRow("no file") << QByteArray() << true << QString();
        QTest::newRow("zh") << QByteArray(R"({"lang": "zh"})") << false
                            << QStringLiteral("載入中…");
        QTest::newRow("en") << QByteArray(R"({"lang": "en"})") << false << english;
        QTest::newRow("other code") << QByteArray(R"({"lang": "fr"})") << false << english;
        QTest::newRow("code in capitals") << QByteArray(R"({"lang": "ZH"})") << false << english;
        QTest::newRow("empty text") << QByteArray(R"({"lang": ""})") << true << QString();
        QTest::newRow("null") << QByteArray(R"({"lang": null})") << true << QString();
        QTest::newRow("false") << QByteArray(R"({"lang": false})") << true << QString();
        QTest::newRow("zero") << QByteArray(R"({"lang": 0})") << true << QString();
        QTest::newRow("true") << QByteArray(R"({"lang": true})") << false << english;
        QTest::newRow("a number") << QByteArray(R"({"lang": 2})") << false << english;
        QTest::newRow("an array") << QByteArray(R"({"lang": ["zh"]})") << false << english;
        QTest::newRow("an object") << QByteArray(R"({"lang": {"a": 1}})") << false << english;
        QTest::newRow("no member") << QByteArray(R"({"language": "zh"})") << true << QString();
    }
    void the_saved_value_decides_the_first_screen() {
        QFETCH(QByteArray, file);
        QFETCH(bool, chooser);
        GameFixture fixture(file);
        QCOMPARE(fixture.game->lang_frame() != nullptr, chooser);
        QTEST(fixture.game->info_label()->text(), "info");
        if (chooser) {
            QCOMPARE(fixture.game->canvas()->item_count(), 0);
            QCOMPARE(fixture.game->lang_data(), &english_table);
        }
    }

    void motion_goes_to_one_trail_by_the_left_button_data() {
        QTest::addColumn<Qt::MouseButton>("pressed");
        QTest::addColumn<QString>("trail");
        QTest::newRow("no button") << Qt::NoButton << QStringLiteral("mouse");
        QTest::newRow("left button") << Qt::LeftButton << QStringLiteral("touch0");
        QTest::newRow("right button only") << Qt::RightButton << QStringLiteral("mouse");
    }
    void motion_goes_to_one_trail_by_the_left_button() {
        QFETCH(Qt::MouseButton, pressed);
        QFETCH(QString, trail);
        GameFixture fixture;
        QWidget* viewport = fixture.game->canvas()->viewport();
        if (pressed != Qt::NoButton)
            QTest::mousePress(viewport, pressed, {}, QPoint(100, 100));
        fixture.move_to(QPoint(110, 100), pressed);
        fixture.move_to(QPoint(120, 100), pressed);
        QCOMPARE(fixture.game->trails().size(), 1u);
        QCOMPARE(fixture.game->trails().at(trail).size(), 2u);
    }

    void a_drag_off_the_canvas_keeps_reporting_to_it() {
        GameFixture fixture;
        Canvas* canvas = fixture.game->canvas();
        QSignalSpy moves(canvas, &Canvas::moved);
        QSignalSpy releases(canvas, &Canvas::left_released);
        // Real delivery through the window, so that the pointer grab of the press is Qt's own.
        QWindow* root = fixture.root->windowHandle();
        QTest::mousePress(root, Qt::LeftButton, {}, QPoint(60, 16));
        QTest::mouseMove(root, QPoint(20, 2));
        QTest::mouseMove(root, QPoint(880, 700));
        QTest::mouseRelease(root, Qt::LeftButton, {}, QPoint(20, 2));
        // QTest moves the pointer to each press and release point first, as a real pointer would.
        const QList<QList<QVariant>> expected{{QPoint(10, 10), false},
                                              {QPoint(-30, -4), true},
                                              {QPoint(830, 694), true},
                                              {QPoint(-30, -4), true}};
        QList<QList<QVariant>> seen;
        quint64 last_stamp = 0;
        for (const QList<QVariant>& move : moves) {
            seen.append(move.mid(0, 2));
            // Each motion carries the window system's time of it, in order.
            QVERIFY(move.at(2).toULongLong() > last_stamp);
            last_stamp = move.at(2).toULongLong();
        }
        QCOMPARE(seen, expected);
        QCOMPARE(releases.size(), 1);
        QCOMPARE(releases.at(0).at(0).toPoint(), QPoint(-30, -4));
        QCOMPARE(fixture.game->trails().at(QStringLiteral("touch0")).size(), 3u);
    }

    void a_press_that_begins_off_the_canvas_sends_it_nothing() {
        GameFixture fixture;
        QSignalSpy presses(fixture.game->canvas(), &Canvas::left_pressed);
        QSignalSpy moves(fixture.game->canvas(), &Canvas::moved);
        QWindow* root = fixture.root->windowHandle();
        QTest::mousePress(root, Qt::LeftButton, {}, QPoint(20, 700));
        QTest::mouseMove(root, QPoint(300, 300));
        QTest::mouseRelease(root, Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(presses.size(), 0);
        QCOMPARE(moves.size(), 0);
    }

    void escape_toggles_the_menu_at_every_press_and_repeat() {
        GameFixture fixture;
        QSignalSpy toggles(fixture.game, &Halvoro::menu_toggled);
        send_escape(fixture.root.get(), false);
        QVERIFY(fixture.game->menu_open());
        send_escape(fixture.root.get(), true);
        send_escape(fixture.root.get(), true);
        QCOMPARE(toggles.size(), 3);
        QVERIFY(fixture.game->menu_open());
    }

    void difficulty_buttons_stand_in_their_places_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("English") << QByteArray(R"({"lang": "en"})")
                                 << QStringList{"Easy", "Normal", "Hard"};
        QTest::newRow("Chinese") << QByteArray(R"({"lang": "zh"})")
                                 << QStringList{"簡單", "普通", "困難"};
    }
    void difficulty_buttons_stand_in_their_places() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, texts);
        GameFixture fixture(file);
        fixture.finish_loading();
        const QList<QPushButton*> buttons = fixture.canvas_buttons();
        QCOMPARE(buttons.size(), 3);
        const int width = buttons.first()->width();
        QVERIFY(width > buttons.first()->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 12);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(buttons[i]->text(), texts[i]);
            QCOMPARE(buttons[i]->font().family(), QStringLiteral("Arial"));
            QCOMPARE(buttons[i]->font().pointSize(), 16);
            QCOMPARE(buttons[i]->width(), width); // twelve characters, whatever the text
            QCOMPARE(buttons[i]->graphicsProxyWidget()->sceneBoundingRect().center(),
                     QPointF(400, 200 + 100 * i));
        }
        QCOMPARE(fixture.game->info_label()->text(),
                 (*fixture.game->lang_data())[TextKey::choose_difficulty]);
    }

    void a_difficulty_button_starts_level_one_and_reaches_no_canvas_route_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("circles");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QString>("info");
        QTest::newRow("easy") << 0 << "easy" << 4 << 95
                              << "Level 1 | Circles: 4 | Long press: 0.80s ±0.30s";
        QTest::newRow("normal") << 1 << "normal" << 5 << 85
                                << "Level 1 | Circles: 5 | Long press: 0.85s ±0.20s";
        QTest::newRow("hard") << 2 << "hard" << 6 << 75
                              << "Level 1 | Circles: 6 | Long press: 0.90s ±0.10s";
    }
    void a_difficulty_button_starts_level_one_and_reaches_no_canvas_route() {
        QFETCH(int, index);
        QFETCH(int, spacing);
        GameFixture fixture;
        fixture.finish_loading();
        // A level further on is in play when the menu comes back: the button starts afresh.
        fixture.game->choose_difficulty(std::size_t{0});
        fixture.game->start_level_at(7);
        fixture.game->show_difficulty_menu();
        QSignalSpy presses(fixture.game->canvas(), &Canvas::left_pressed);
        QSignalSpy releases(fixture.game->canvas(), &Canvas::left_released);
        fixture.choose_difficulty(index);
        QCOMPARE(presses.size(), 0);
        QCOMPARE(releases.size(), 0);

        Halvoro& game = *fixture.game;
        QTEST(game.difficulty(), "name");
        QCOMPARE(game.current_level(), 1);
        QTEST(int(game.current_circles().size()), "circles");
        QTEST(game.info_label()->text(), "info");
        QCOMPARE(game.level_phase(), LevelPhase::in_play);
        QTRY_VERIFY(fixture.canvas_buttons().isEmpty());
        for (std::size_t i = 0; i < game.current_circles().size(); ++i) {
            const CircleRecord& a = game.current_circles()[i];
            for (std::size_t j = 0; j < i; ++j) {
                const CircleRecord& b = game.current_circles()[j];
                const int dx = a.x - b.x;
                const int dy = a.y - b.y;
                QVERIFY(dx * dx + dy * dy >= spacing * spacing);
            }
        }
    }

    void a_level_draws_an_outline_and_a_label_per_circle() {
        auto random = std::make_shared<ScriptedRandom>();
        random->numbers = {80, 100, 720, 520};
        for (int i = 0; i < 398; ++i) // the rest land on the first centre and are turned away
            random->numbers.insert(random->numbers.end(), {80, 100});
        random->coins = {true, false};
        GameFixture fixture(R"({"lang": "zh"})", {QStringLiteral("halvoro")}, random);
        Halvoro& game = *fixture.game;
        QVERIFY(game.choose_difficulty("hard")); // 0.90 s, 0.10 s, 6 circles, 75 pixels apart

        QCOMPARE(game.current_circles().size(), 2u);
        // The level line still asks for the six circles wanted.
        QCOMPARE(game.info_label()->text(),
                 QStringLiteral("關卡 1 | 圓圈：6 | 長按：0.90s ±0.10s"));
        const CircleRecord& first = game.current_circles()[0];
        QCOMPARE(first.action, Action::short_press);
        QCOMPARE(game.current_circles()[1].action, Action::long_press);
        QCOMPARE(first.pressed_time, std::nullopt);
        QVERIFY(!first.done);
        QCOMPARE(game.canvas()->coords(first.id), (Bounds{40, 60, 120, 140}));
        QCOMPARE(game.canvas()->coords(first.text_id), (Bounds{80, 100, 80, 100}));

        const auto ovals = items_of<QGraphicsEllipseItem>(game);
        QCOMPARE(ovals.size(), 2);
        QCOMPARE(ovals[0]->pen().color(), QColor(Qt::black));
        QCOMPARE(ovals[0]->pen().widthF(), 2.0);
        QCOMPARE(ovals[0]->brush().style(), Qt::NoBrush);
        const auto labels = items_of<QGraphicsSimpleTextItem>(game);
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->text(), QStringLiteral("短按"));
        QCOMPARE(labels[1]->text(), QStringLiteral("長按"));
        QCOMPARE(labels[0]->font().family(), QStringLiteral("Arial"));
        QCOMPARE(labels[0]->font().pointSize(), 12);
        // Each label lies above its own outline, later circles above earlier ones.
        QVERIFY(labels[0]->zValue() > ovals[0]->zValue());
        QVERIFY(ovals[1]->zValue() > labels[0]->zValue());
    }

    void closing_the_window_ends_the_game_with_it() {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        auto time = std::make_shared<VirtualTime>();
        auto* root = new QWidget;
        root->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<Halvoro> game = new Halvoro(root, {time,
                                                    time,
                                                    std::make_shared<SeededRandom>(1),
                                                    std::make_shared<RecordingMusic>(),
                                                    {QByteArrayLiteral("halvoro")}});
        QSignalSpy destroyed(root, &QObject::destroyed);
        root->show();
        QVERIFY(root->close());
        QTRY_COMPARE(destroyed.size(), 1);
        QVERIFY(game.isNull());
        QDir::setCurrent(previous);
    }
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
