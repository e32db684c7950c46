// SPDX-License-Identifier: GPL-3.0-or-later
// Every menu also works from the keyboard, and every button and the info line tell assistive
// technology what they say.
#include "game_fixture.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QTest>

using namespace halvoro;

namespace {

// Asks through the QAccessible interface, the route a screen reader takes, instead of reading the
// widget's own text. An object without an interface gives an empty string, so a comparison with a
// real label fails instead of dereferencing null.
QString accessible_name(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// QApplication::focusWidget() is null while no window of the application is active, so the tests
// that send keys to the focused widget must get true from here first. The wait ends with false on
// a timeout.
bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    // The column tabs is both the number of Tab presses from the first button and the index of the
    // button that must then hold the focus. Zero presses stay on buttons[0], which saves zh; one
    // press reaches buttons[1], which saves en.
    void tab_and_a_key_choose_a_language_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("first button, space")
            << 0 << Qt::Key_Space << QByteArray(R"({"lang": "zh"})");
        QTest::newRow("second button, return")
            << 1 << Qt::Key_Return << QByteArray(R"({"lang": "en"})");
        QTest::newRow("second button, enter")
            << 1 << Qt::Key_Enter << QByteArray(R"({"lang": "en"})");
    }
    void tab_and_a_key_choose_a_language() {
        QFETCH(int, tabs);
        QFETCH(Qt::Key, key);
        QFETCH(QByteArray, saved);
        GameFixture fixture(QByteArray{});
        QVERIFY(activate(fixture.root.get()));
        const auto buttons = fixture.game->lang_frame()->findChildren<QPushButton*>();
        buttons.first()->setFocus();
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons[tabs]);
        QTest::keyClick(QApplication::focusWidget(), key);
        // The relative name is looked up in the current working directory. The raw bytes are
        // compared, so the space after the colon counts too.
        QFile file(QStringLiteral("lang.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), saved);
    }

    // The first Escape goes to the window and the closing one to a focused menu button, so the key
    // has to work from both places.
    void the_esc_menu_focuses_its_first_entry_and_escape_still_closes_it() {
        GameFixture fixture;
        QVERIFY(activate(fixture.root.get()));
        QTest::keyClick(fixture.root.get(), Qt::Key_Escape);
        QVERIFY(fixture.game->menu_open());
        const auto entries = fixture.game->menu_frame()->findChildren<QPushButton*>();
        QCOMPARE(QApplication::focusWidget(), entries.first());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entries[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!fixture.game->menu_open());

        // Reopening puts the focus on the first entry again, so two Tabs reach entries[2].
        QTest::keyClick(fixture.root.get(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // change language
        QVERIFY(fixture.game->lang_frame());
        QVERIFY(!fixture.game->menu_open());
    }

    void tab_reaches_the_difficulty_buttons_in_order() {
        GameFixture fixture;
        fixture.finish_loading();
        QVERIFY(activate(fixture.root.get()));
        const auto buttons = fixture.canvas_buttons();
        // The macro polls while events are processed, because the focus may reach the canvas only
        // after the window has become active.
        QTRY_COMPARE(QApplication::focusWidget(), fixture.game->canvas());
        // Tabbing on from the Esc menu's last entry lands on the top button, not the canvas.
        QTest::keyClick(fixture.root.get(), Qt::Key_Escape);
        // Two of the three Tabs walk from the first menu entry to the last; the third leaves the
        // menu.
        for (int entry = 0; entry < 3; ++entry)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(buttons[0]->hasFocus());
        // With the menu closed, a Tab sent to the canvas goes on from buttons[0], which still has
        // the focus.
        QTest::keyClick(fixture.root.get(), Qt::Key_Escape);
        QTest::keyClick(fixture.game->canvas(), Qt::Key_Tab);
        QVERIFY(buttons[1]->hasFocus());

        // Backwards from the menu's first entry, the canvas hands the focus to its last button.
        fixture.game->canvas()->scene()->setFocusItem(nullptr);
        QTest::keyClick(fixture.root.get(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(buttons[2]->hasFocus());
        // Return on the focused last button must choose hard and start the level at once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(fixture.game->difficulty(), QStringLiteral("hard"));
        QCOMPARE(fixture.game->level_phase(), LevelPhase::in_play);
    }

    // Goes from the language choice through the menu to the difficulty choice in one game. The
    // info line is read twice, during loading and after it, so its accessible name has to follow
    // the changing text.
    void buttons_and_the_info_line_expose_their_text() {
        GameFixture fixture(QByteArray{});
        for (QPushButton* button : fixture.game->lang_frame()->findChildren<QPushButton*>())
            QCOMPARE(accessible_name(button), button->text());
        fixture.game->toggle_menu();
        for (QPushButton* button : fixture.game->menu_frame()->findChildren<QPushButton*>())
            QCOMPARE(accessible_name(button), button->text());
        fixture.game->toggle_menu();
        fixture.game->select_language(QStringLiteral("zh"));
        QCOMPARE(accessible_name(fixture.game->info_label()), QStringLiteral("正在下載語言..."));
        fixture.finish_loading();
        const auto buttons = fixture.canvas_buttons();
        QCOMPARE(accessible_name(buttons.first()), QStringLiteral("簡單"));
        QCOMPARE(accessible_name(fixture.game->info_label()), QStringLiteral("選擇難度"));
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
