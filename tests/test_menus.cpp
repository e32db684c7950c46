// SPDX-License-Identifier: GPL-3.0-or-later
// The language chooser and the Esc menu: their panels, their entries, and what each entry does to
// the game beneath.
#include "game_fixture.h"

#include <QFile>
#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QTest>
#include <QWindow>

using namespace halvoro;

namespace {

// Opens the language chooser and the Esc menu, works them mostly by clicks and key presses sent to
// the widgets, and reads the effect from the game's state, the canvas and the saved language file.
// Both panels are child frames of the window that lie over the canvas, so they are counted apart
// from canvas items and can be up together. Closed panels may go away only once the event loop
// runs, hence the waiting checks. The tests follow the run from chooser through loading,
// difficulty menu and level to the pause, and go back to the chooser from several of these points.
QByteArray lang_file_bytes() {
    QFile file(QStringLiteral("lang.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists the panels lying directly on the window. Frames nested inside a panel are left out by the
// search option, so one panel counts once.
QList<QFrame*> visible_panels(QWidget* root) {
    QList<QFrame*> panels;
    for (QFrame* frame : root->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
        // A graphics view and a QLabel are QFrames too, so the canvas and the info label would be
        // found as panels without these two casts.
        if (frame->isVisible() && !qobject_cast<Canvas*>(frame) && !qobject_cast<QLabel*>(frame))
            panels << frame;
    }
    return panels;
}

// The texts come in the order of the panel's children, so comparing the list checks the order of
// the entries as well as their wording.
QStringList button_texts(QWidget* panel) {
    QStringList texts;
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

// A missing button is recorded as a failure and the click is skipped, so null is never
// dereferenced. QVERIFY returns from this helper only: the calling test goes on, and its later
// checks may fail as a consequence.
void click(QPushButton* button) {
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// The bytes passed to the fixture decide where a test begins: empty means a first run that opens
// on the chooser, a saved language opens on the loading screen.
class TestMenus : public QObject {
    Q_OBJECT

private slots:
    void chooser_is_centred_on_the_window_with_its_fixed_texts() {
        GameFixture fixture(QByteArray{});
        QFrame* panel = fixture.game->lang_frame();
        QVERIFY(panel);
        // QRect::center() works in whole pixels, so a panel may be one off the true centre
        // depending on whether its size is odd or even.
        QVERIFY(qAbs(panel->geometry().center().x() - 450) <= 1);
        QVERIFY(qAbs(panel->geometry().center().y() - 360) <= 1);
        auto* title = panel->findChild<QLabel*>();
        QCOMPARE(title->text(), QStringLiteral("請選擇語言 / Select Language"));
        QCOMPARE(title->font().pointSize(), 20);
        QCOMPARE(button_texts(panel), (QStringList{"中文", "English"}));
        const auto buttons = panel->findChildren<QPushButton*>();
        // Stacked with 10 px above the title, 15 between title and buttons, 10 between buttons.
        QCOMPARE(title->y(), 10);
        // QRect::bottom() is the last row inside the rectangle, y + height - 1. Adding 1 gives the
        // first row below it, and the gap is counted from there. The same sum is used for the
        // other gaps in these tests.
        QCOMPARE(buttons[0]->y(), title->geometry().bottom() + 1 + 15);
        QCOMPARE(buttons[1]->y(), buttons[0]->geometry().bottom() + 1 + 10);
        // The panel ends 5 px below its last button, so its height follows from its contents.
        QCOMPARE(panel->height(), buttons[1]->geometry().bottom() + 1 + 5);
        QCOMPARE(buttons[0]->width(), buttons[1]->width());
        QCOMPARE(fixture.game->info_label()->text(), QString());
    }

    void panels_stay_at_the_centre_of_a_resized_window() {
        GameFixture fixture(QByteArray{});
        // The chooser of the first run is already up, so opening the menu gives two panels to
        // follow the same resize.
        fixture.game->toggle_menu();
        fixture.root->resize(1200, 900);
        // The new size may arrive through the event loop, so the test waits for it before reading
        // positions that depend on it.
        QTRY_COMPARE(fixture.root->size(), QSize(1200, 900));
        for (QFrame* panel : {fixture.game->lang_frame(), fixture.game->menu_frame()}) {
            QVERIFY(qAbs(panel->geometry().center().x() - 600) <= 1);
            QVERIFY(qAbs(panel->geometry().center().y() - 450) <= 1);
        }
        // The canvas keeps its 800 x 600 size and is centred across the window only: (1200 - 800)
        // / 2 = 200, while its top stays at 6.
        QCOMPARE(fixture.game->canvas()->geometry(), QRect(200, 6, 800, 600));
    }

    void choosing_chinese_saves_it_and_shows_the_loading_screen() {
        // The old file is longer than the 14 bytes that replace it. If saving did not cut the file
        // first, the tail of the old text would remain and the comparison of bytes would fail.
        GameFixture fixture(QByteArray(R"({"lang": "en", "padding": "longer than fourteen"})"));
        QVERIFY(fixture.game->lang_frame() == nullptr);
        fixture.game->change_language();
        click(fixture.button_with_text(QStringLiteral("中文")));
        QCOMPARE(lang_file_bytes(), QByteArray(R"({"lang": "zh"})"));
        QCOMPARE(fixture.game->lang(), SavedLang(QJsonValue(QStringLiteral("zh"))));
        // The addresses are compared, so the game has to point at the shared table itself and not
        // at an equal copy.
        QCOMPARE(fixture.game->lang_data(), &chinese_table);
        QCOMPARE(fixture.game->info_label()->text(), QStringLiteral("正在下載語言..."));
        QTRY_VERIFY(visible_panels(fixture.root.get()).isEmpty());
    }

    void a_failed_save_still_plays_the_choice() {
        GameFixture fixture(QByteArray{});
        // A directory of that name makes opening the file for writing fail, whatever rights the
        // test runs with.
        QVERIFY(QDir().mkdir(QStringLiteral("lang.json"))); // nothing can be written there
        click(fixture.button_with_text(QStringLiteral("English")));
        QCOMPARE(fixture.game->lang_data(), &english_table);
        QCOMPARE(fixture.game->info_label()->text(), QStringLiteral("Downloading language..."));
        // The failed save must not remove or replace what stood in its way.
        QVERIFY(QFileInfo(QStringLiteral("lang.json")).isDir());
    }

    void there_is_never_more_than_one_chooser() {
        GameFixture fixture(QByteArray{});
        // The first run's chooser is still up beneath the menu, so "Change Language" is clicked
        // while a chooser already exists.
        fixture.game->toggle_menu();
        click(fixture.button_with_text(QStringLiteral("Change Language")));
        // One panel in total means that the menu has closed and that the old chooser did not stay
        // behind beside a new one.
        QTRY_COMPARE(visible_panels(fixture.root.get()).size(), 1);
        click(fixture.button_with_text(QStringLiteral("English")));
        QTRY_VERIFY(visible_panels(fixture.root.get()).isEmpty());
    }

    void esc_menu_rows_follow_the_table_in_use_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("first run, no language yet")
            << QByteArray() << "Select Language"
            << QStringList{"Continue Game", "Exit Game", "Change Language"};
        QTest::newRow("Chinese") << QByteArray(R"({"lang": "zh"})") << "請選擇語言"
                                 << QStringList{"繼續遊戲", "退出遊戲", "重新選擇語言"};
    }
    void esc_menu_rows_follow_the_table_in_use() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, entries);
        GameFixture fixture(file);
        fixture.game->toggle_menu();
        QFrame* panel = fixture.game->menu_frame();
        QVERIFY(panel);
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(Qt::black));
        auto* heading = panel->findChild<QLabel*>();
        // QTEST compares with the data column of that name, which is why the heading is not
        // fetched above.
        QTEST(heading->text(), "heading");
        QCOMPARE(heading->font().pointSize(), 24);
        QCOMPARE(heading->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(button_texts(panel), entries);
        QVERIFY(fixture.game->restart_button() == nullptr);

        const auto buttons = panel->findChildren<QPushButton*>();
        QCOMPARE(heading->y(), 20);
        QCOMPARE(buttons[0]->y(), heading->geometry().bottom() + 1 + 25);
        QCOMPARE(buttons[1]->y(), buttons[0]->geometry().bottom() + 1 + 10);
        QCOMPARE(buttons[2]->y(), buttons[1]->geometry().bottom() + 1 + 10);
        QCOMPARE(panel->height(), buttons[2]->geometry().bottom() + 1 + 5);
        QVERIFY(qAbs(panel->geometry().center().y() - 360) <= 1);
        // The menu lies above the chooser of a first run.
        if (fixture.game->lang_frame() != nullptr) {
            // Among sibling widgets a later child is drawn over an earlier one, so the order of
            // the children shows which panel lies on top.
            const auto order = fixture.root->children();
            QVERIFY(order.indexOf(panel) > order.indexOf(fixture.game->lang_frame()));
        }
    }

    void continue_closes_and_every_opening_builds_a_new_panel() {
        GameFixture fixture;
        fixture.game->toggle_menu();
        // A QPointer turns null when its object is destroyed. The wait below therefore proves that
        // the old panel was deleted, not just hidden.
        QPointer<QFrame> first = fixture.game->menu_frame();
        click(fixture.button_with_text(QStringLiteral("Continue Game")));
        QVERIFY(!fixture.game->menu_open());
        QTRY_VERIFY(first.isNull());
        fixture.game->toggle_menu();
        QVERIFY(fixture.game->menu_frame());
        fixture.game->toggle_menu();
        QVERIFY(!fixture.game->menu_open());
        QTRY_VERIFY(visible_panels(fixture.root.get()).isEmpty());
    }

    void the_restart_entry_shows_exactly_after_a_language_choice() {
        GameFixture fixture;
        fixture.finish_loading(); // a saved language: no restart to offer
        fixture.game->toggle_menu();
        QVERIFY(fixture.game->restart_button() == nullptr);
        click(fixture.button_with_text(QStringLiteral("Change Language")));
        // English was already in use. Choosing the same language again still counts as a choice
        // and asks for a restart.
        click(fixture.button_with_text(QStringLiteral("English")));
        fixture.finish_loading();
        QVERIFY(fixture.game->need_restart());
        // The second opening shows that the entry stays for as long as a restart is needed and is
        // not used up by being shown once.
        for (int opening = 0; opening < 2; ++opening) {
            fixture.game->toggle_menu();
            QVERIFY(fixture.game->restart_button());
            QCOMPARE(fixture.game->restart_button()->text(),
                     QStringLiteral("Please restart the game"));
            QFrame* panel = fixture.game->menu_frame();
            // With the restart entry as the last row the panel ends 10 px below it, not 5 as it
            // does below the usual last entry.
            QCOMPARE(panel->height(), fixture.game->restart_button()->geometry().bottom() + 1 + 10);
            fixture.game->toggle_menu();
        }
    }

    void the_screen_follows_the_run_from_chooser_to_pause_and_back() {
        auto random = std::make_shared<ScriptedRandom>();
        // The scripted numbers repeat one position, 400, 300. A level then holds a single circle
        // there, as the test of the pause below checks, so one press at that point completes it.
        for (int i = 0; i < 400; ++i)
            random->numbers.insert(random->numbers.end(), {400, 300});
        random->coins = {true};
        GameFixture fixture(QByteArray(), {QStringLiteral("halvoro")}, random);
        Halvoro& game = *fixture.game;
        QCOMPARE(game.screen(), Screen::chooser);
        click(fixture.button_with_text(QStringLiteral("English")));
        QCOMPARE(game.screen(), Screen::loading);
        fixture.finish_loading();
        QCOMPARE(game.screen(), Screen::difficulty_menu);
        fixture.choose_difficulty(0);
        QCOMPARE(game.screen(), Screen::level);
        fixture.press_at(QPoint(400, 300));
        // Press and release are 100 ms apart on the virtual clock, so the length of the hold does
        // not depend on how fast the test runs.
        fixture.time->advance(100);
        fixture.release_at(QPoint(400, 300));
        QCOMPARE(game.screen(), Screen::level_pause);
        game.toggle_menu(); // the menu lies over the screen; it does not replace it
        QCOMPARE(game.screen(), Screen::level_pause);
        click(fixture.button_with_text(QStringLiteral("Change Language")));
        QCOMPARE(game.screen(), Screen::chooser);
    }

    void an_entry_clicked_after_the_menu_closed_does_nothing() {
        GameFixture fixture;
        QPointer<QWidget> root = fixture.root.get();
        fixture.game->toggle_menu();
        // The entries are looked up while the menu is open, since they are to be clicked after it
        // has closed. The QPointers would turn null if the buttons were destroyed before that.
        QPointer<QPushButton> exit = fixture.button_with_text(QStringLiteral("Exit Game"));
        QPointer<QPushButton> change = fixture.button_with_text(QStringLiteral("Change Language"));
        QVERIFY(exit && change);
        fixture.game->toggle_menu(); // Escape closed it; a queued click still reaches its entries
        // click() acts on the button directly and needs neither a visible widget nor the event
        // loop, so it reaches an entry whose menu has just closed.
        exit->click();
        change->click();
        // A working exit entry would have closed the window, and a working change entry would have
        // left the loading screen for the chooser.
        QVERIFY(root && root->isVisible());
        QCOMPARE(fixture.game->screen(), Screen::loading);
        QVERIFY(!fixture.game->menu_open());
    }

    void escape_after_a_change_of_language_in_a_chinese_run_shows_the_menu_in_chinese() {
        // No language is chosen yet: the table in use is still the Chinese one, while the
        // chooser beneath keeps its fixed texts. All through the window, as a player would.
        GameFixture fixture(QByteArray(R"({"lang": "zh"})"));
        fixture.finish_loading();
        // Keys go to the native window rather than to a chosen widget, so they take the usual
        // route through focus and shortcuts.
        QWindow* window = fixture.root->windowHandle();
        QTest::keyClick(window, Qt::Key_Escape);
        click(fixture.button_with_text(QStringLiteral("重新選擇語言")));
        QVERIFY(!fixture.game->menu_open());
        // Kept so that the end of the test can tell that this same chooser is still there, not a
        // new one that looks like it.
        QPointer<QFrame> chooser = fixture.game->lang_frame();
        QVERIFY(chooser);

        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(fixture.game->menu_open());
        QFrame* menu = fixture.game->menu_frame();
        QCOMPARE(menu->findChild<QLabel*>()->text(), QStringLiteral("請選擇語言"));
        QCOMPARE(button_texts(menu), (QStringList{"繼續遊戲", "退出遊戲", "重新選擇語言"}));
        QCOMPARE(chooser->findChild<QLabel*>()->text(),
                 QStringLiteral("請選擇語言 / Select Language"));
        QCOMPARE(button_texts(chooser), (QStringList{"中文", "English"}));
        const auto order = fixture.root->children();
        QVERIFY(order.indexOf(menu) > order.indexOf(chooser.data()));
        QCOMPARE(fixture.game->info_label()->text(), QString());

        // Escape again leaves the chooser as it was, and the setting untouched.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!fixture.game->menu_open());
        QCOMPARE(fixture.game->lang_frame(), chooser.data());
        QVERIFY(chooser->isVisible());
        QCOMPARE(button_texts(chooser), (QStringList{"中文", "English"}));
        // Asking for a change writes nothing: the file keeps the old language until a new one is
        // picked.
        QCOMPARE(lang_file_bytes(), QByteArray(R"({"lang": "zh"})"));
    }

    void exit_closes_the_window() {
        GameFixture fixture;
        // WA_DeleteOnClose makes closing the window delete it. The fixture has to give up
        // ownership first, or its unique_ptr would delete the window a second time.
        QPointer<QWidget> root = fixture.root.release();
        root->setAttribute(Qt::WA_DeleteOnClose);
        fixture.game->toggle_menu();
        QPushButton* exit = nullptr;
        // The button is searched for in the menu's own panel, as the fixture no longer holds the
        // window.
        for (QPushButton* button : fixture.game->menu_frame()->findChildren<QPushButton*>()) {
            if (button->text() == u"Exit Game")
                exit = button;
        }
        click(exit);
        // The window is deleted through the event loop after it closes, so the test waits for the
        // pointer to turn null.
        QTRY_VERIFY(root.isNull());
    }

    void change_of_language_ends_the_level_in_play() {
        GameFixture fixture;
        fixture.finish_loading();
        fixture.choose_difficulty(0);
        Halvoro& game = *fixture.game;
        // A copy, not a reference: the list it comes from is emptied below, and the position is
        // needed after that.
        const CircleRecord circle = game.current_circles().front();
        fixture.move_to(QPoint(10, 10));
        game.toggle_menu();
        click(fixture.button_with_text(QStringLiteral("Change Language")));
        QVERIFY(!game.menu_open());
        QVERIFY(game.current_circles().empty());
        QCOMPARE(game.canvas()->item_count(), 0);
        QCOMPARE(game.info_label()->text(), QString());
        QVERIFY(game.lang_frame());
        // The chosen language is unset while the table stays, so the game has texts to show until
        // the next choice.
        QCOMPARE(game.lang(), std::nullopt);
        QCOMPARE(game.lang_data(), &english_table); // until a new choice
        QCOMPARE(lang_file_bytes(), QByteArray(R"({"lang": "en"})"));

        const int level = game.current_level();
        // Repeats the press that would have counted on the circle. With the level ended, it must
        // neither raise the level nor start a phase.
        fixture.press_at(QPoint(circle.x, circle.y));
        fixture.time->advance(100);
        fixture.release_at(QPoint(circle.x, circle.y));
        QCOMPARE(game.current_level(), level);
        QCOMPARE(game.level_phase(), LevelPhase::none);
    }

    void change_of_language_in_the_pause_cancels_the_next_level() {
        auto random = std::make_shared<ScriptedRandom>();
        random->numbers = {400, 300};
        for (int i = 0; i < 399; ++i)
            random->numbers.insert(random->numbers.end(), {400, 300});
        random->coins = {true};
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")}, random);
        fixture.finish_loading();
        fixture.choose_difficulty(0);
        // One circle is what makes the single press below complete the level, so this is checked
        // before relying on it.
        QCOMPARE(fixture.game->current_circles().size(), 1u);
        fixture.press_at(QPoint(400, 300));
        fixture.time->advance(100);
        fixture.release_at(QPoint(400, 300));
        QCOMPARE(fixture.game->level_phase(), LevelPhase::complete_pending);
        // The level number goes up as soon as the level is completed, before the pause is over and
        // the next circles appear.
        QCOMPARE(fixture.game->current_level(), 2);

        fixture.time->advance(400);
        fixture.game->change_language();
        // Runs whatever is still scheduled. If the call for the next level had survived the change
        // of language, it would draw circles and set the info line here.
        fixture.time->run_until_idle();
        QVERIFY(fixture.game->current_circles().empty());
        QCOMPARE(fixture.game->info_label()->text(), QString());
        QCOMPARE(fixture.game->canvas()->item_count(), 0);
        QCOMPARE(fixture.game->pending_calls(), 0);
    }

    void the_menu_stops_nothing_beneath_it() {
        GameFixture fixture;
        fixture.game->toggle_menu();
        QPointer<QFrame> panel = fixture.game->menu_frame();
        fixture.finish_loading(); // the bar fills and the difficulty menu comes up beneath
        // Three buttons on the canvas mean the difficulty menu came up although the Esc menu was
        // open.
        QCOMPARE(fixture.canvas_buttons().size(), 3);
        QVERIFY(panel && panel->isVisible());
        QVERIFY(fixture.game->menu_open());
        // The bottom button lies under the panel: a click there belongs to the panel.
        const QPoint hard =
            fixture.game->canvas()->mapTo(fixture.root.get(), fixture.canvas_buttons()
                                                                  .last()
                                                                  ->graphicsProxyWidget()
                                                                  ->sceneBoundingRect()
                                                                  .center()
                                                                  .toPoint());
        // childAt() gives the topmost visible child at a point of the window, so it tells which
        // widget a click there would reach. That may be the panel itself or something inside it,
        // and the check below accepts both.
        QWidget* under_pointer = fixture.root->childAt(hard);
        QVERIFY(under_pointer == panel || panel->isAncestorOf(under_pointer));
        // The top button lies clear of the panel at the window's centre, and still works.
        const QRect easy = fixture.canvas_buttons()
                               .first()
                               ->graphicsProxyWidget()
                               ->sceneBoundingRect()
                               .toRect()
                               .translated(fixture.game->canvas()->pos());
        // Both rectangles are in window coordinates by now: the button's was moved by the canvas's
        // position, and the panel is a child of the window.
        QVERIFY(!easy.intersects(panel->geometry()));
        fixture.choose_difficulty(0);
        QCOMPARE(fixture.game->level_phase(), LevelPhase::in_play);
        // Starting a level beneath the menu does not close it; the panel goes only when it is
        // closed itself.
        QVERIFY(panel && panel->isVisible());
    }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
