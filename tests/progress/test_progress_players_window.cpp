// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window per player: the chooser and what follows it (the list, the charts, the
// status line and the exports), names shown as typed wherever they appear, and managing the
// players from the window: add, rename, and delete with a confirmation that names what goes.
#include "progress/window/goals_dialog.h"
#include "progress/window/player_chooser.h"
#include "progress/window/players_dialog.h"
#include "progress/window/progress_window.h"
#include "progress/window/session_table.h"
#include "progress/window/trend_charts.h"

#include "record_fixture.h"
#include "small_record.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QXYSeries>

#include <algorithm>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

namespace {

const QString ana = QStringLiteral("Ana \"Quick\", Jr.");
const QString li = QStringLiteral("小明\nLi");

QStringList box_items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// The list's column of each session's start, as shown, newest first.
QStringList listed_starts(const ProgressWindow& window) {
    QStringList starts;
    for (int row = 0; row < window.session_view()->model()->rowCount(); ++row)
        starts << cell(window, row, SessionTableModel::started);
    return starts;
}

// The points the over-time charts of share right and mean error draw, both kinds.
qsizetype trend_points(const ProgressWindow& window) {
    qsizetype points = 0;
    for (const Figure figure : {Figure::share_right, Figure::mean_error}) {
        const QChart& chart = *chart_view(*window.trend_charts(), figure)->chart();
        for (const char* kind : {"Short presses", "Long presses"})
            points += series_points(chart, QLatin1StringView(kind)).size();
    }
    return points;
}

// The values of every series of this name on the chart: the goal's level lines, both kinds.
QList<double> levels_of(const QChart& chart, const QString& name) {
    QList<double> levels;
    for (QAbstractSeries* series : chart.series()) {
        auto* line = qobject_cast<QLineSeries*>(series);
        if (line == nullptr || line->name() != name)
            continue;
        for (const QPointF& point : line->points())
            levels << point.y();
    }
    return levels;
}

// Every point of the series of this name on the chart, lines and markers alike, in order.
QList<QPointF> all_points(const QChart& chart, const QString& name) {
    QList<QPointF> points;
    for (QAbstractSeries* series : chart.series()) {
        auto* xy = qobject_cast<QXYSeries*>(series);
        if (xy != nullptr && xy->name() == name)
            points << xy->points();
    }
    return points;
}

qreal at_ms(const QDate& day, int hour) {
    return qreal(QDateTime(day, QTime(hour, 0), Qt::UTC).toMSecsSinceEpoch());
}

// Chooses the chooser's item of this text, as a click would, and waits for the charts.
void choose(ProgressWindow& window, const QString& item) {
    QComboBox* box = window.player_chooser()->box();
    const int index = box->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    QSignalSpy drawn(&window, &ProgressWindow::errors_drawn);
    box->setCurrentIndex(index);
    QVERIFY(drawn.count() > 0 || drawn.wait(window_wait_ms));
}

QList<qint64> csv_ids(const QString& path) {
    QList<qint64> ids;
    static const QRegularExpression row(QStringLiteral("^(\\d+),"),
                                        QRegularExpression::MultilineOption);
    for (auto match = row.globalMatch(QString::fromUtf8(read_all(path))); match.hasNext();)
        ids << match.next().captured(1).toLongLong();
    return ids;
}

// The dialog the parent opened and shows, once it is there; null if it never came. One closed
// before may still wait for its deletion.
template <typename Dialog> Dialog* wait_for_child(QWidget& parent) {
    Dialog* found = nullptr;
    // Null when it never came: the caller checks.
    [[maybe_unused]] const bool came = QTest::qWaitFor(
        [&] {
            for (Dialog* dialog : parent.findChildren<Dialog*>()) {
                if (dialog->isVisible())
                    found = dialog;
            }
            return found != nullptr;
        },
        window_wait_ms);
    return found;
}

// Whether one of the widget's labels reads this, as plain text.
bool says(const QWidget& widget, const QString& line) {
    const QList<QLabel*> labels = widget.findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
        return label->text() == line && label->textFormat() == Qt::PlainText;
    });
}

} // namespace

class TestProgressPlayersWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString record_path;

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        record_path = dir->filePath(QStringLiteral("practice.sqlite"));
    }

    void everything_follows_the_chosen_player() {
        write_small_record(record_path);
        const auto window = open_window(record_path);
        QVERIFY(window);
        const PlayerChooser& chooser = *window->player_chooser();
        QVERIFY(chooser.isVisible());
        // All players first and at first; then the last to practise first.
        QCOMPARE(box_items(*chooser.box()), (QStringList{"All players", li, ana, "(no name)"}));
        QCOMPARE(window->session_view()->model()->rowCount(), 4);
        QVERIFY(!window->session_view()->isColumnHidden(SessionTableModel::player));
        // The over-time charts draw while their tab is shown.
        window->chart_tabs()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        const qsizetype everyone_points = trend_points(*window);
        // Short presses in sessions 1, 2 and 4, long ones in 1 and 2, on each of two charts.
        QCOMPARE(everyone_points, 10);

        choose(*window, ana);
        QCOMPARE(listed_starts(*window), (QStringList{"2 Mar 2026 23:30", "1 Mar 2026 09:00"}));
        QVERIFY(window->session_view()->isColumnHidden(SessionTableModel::player));
        QCOMPARE(status_text(*window), "2 sessions, 4 presses in " + record_path);
        // Ana's first session alone has presses: a short and a long point per chart.
        QCOMPARE(trend_points(*window), 4);
        // Her newest session is chosen; its hold errors are what the charts draw.
        QCOMPARE(window->chosen_sessions(), (std::vector<qint64>{3}));

        // Exports hold her rows alone.
        const QString presses = dir->filePath(QStringLiteral("ana.csv"));
        QSignalSpy saved(window.get(), &ProgressWindow::csv_saved);
        window->export_csv_to(presses);
        QVERIFY(saved.wait(window_wait_ms));
        QCOMPARE(csv_ids(presses), (QList<qint64>{1, 2, 3, 4}));
        window->export_csv_to(dir->filePath(QStringLiteral("ana-sessions.csv")),
                              CsvTable::sessions);
        QVERIFY(saved.wait(window_wait_ms));
        QCOMPARE(csv_ids(dir->filePath(QStringLiteral("ana-sessions.csv"))), (QList<qint64>{1, 3}));

        // The choice outlives a reload.
        QSignalSpy shown(window.get(), &ProgressWindow::figures_shown);
        window->reload();
        QVERIFY(shown.wait(window_wait_ms));
        QCOMPARE(chooser.box()->currentText(), ana);
        QCOMPARE(window->session_view()->model()->rowCount(), 2);

        // A player without sessions: an empty list, and no other player's charts.
        choose(*window, QStringLiteral("(no name)"));
        QCOMPARE(window->session_view()->model()->rowCount(), 0);
        QCOMPARE(window->chosen_sessions(), std::vector<qint64>{});
        // The over-time page says there is nothing to draw instead of showing Ana's points.
        QTRY_VERIFY(!chart_view(*window->trend_charts(), Figure::share_right)->isVisible());

        choose(*window, QStringLiteral("All players"));
        QCOMPARE(window->session_view()->model()->rowCount(), 4);
        QTRY_VERIFY(chart_view(*window->trend_charts(), Figure::share_right)->isVisible());
        QCOMPARE(trend_points(*window), everyone_points);
    }

    // A record of one unnamed player, as every record was before players had names: no chooser,
    // no player column, and exports of everything.
    void one_unnamed_player_looks_as_before() {
        {
            FixtureRecord record(record_path);
            SessionRow session;
            session.started_utc = QStringLiteral("2026-03-01T09:00:00.000Z");
            record.add_session(session);
            PressRow press;
            press.pressed_utc = QStringLiteral("2026-03-01T09:00:01.000Z");
            press.hold_ms = 500;
            record.add_press(press);
        }
        const auto window = open_window(record_path);
        QVERIFY(window);
        QVERIFY(!window->player_chooser()->isVisible());
        QVERIFY(window->player_chooser()->filter().admits_all());
        QVERIFY(window->session_view()->isColumnHidden(SessionTableModel::player));
        QCOMPARE(window->session_view()->model()->rowCount(), 1);
    }

    void names_are_shown_as_typed_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold markup") << QStringLiteral("<b>Li</b>");
        QTest::newRow("an image") << QStringLiteral("<img src=\"x.png\">Bo");
        QTest::newRow("an ampersand") << QStringLiteral("Tom & Jerry");
        QTest::newRow("an entity") << QStringLiteral("&lt;Ed&gt;");
    }
    void names_are_shown_as_typed() {
        QFETCH(QString, name);
        {
            FixtureRecord record(record_path);
            const qint64 player =
                record.add_player(name, QStringLiteral("2026-03-01T08:00:00.000Z"));
            SessionRow session;
            session.player_id = player;
            session.started_utc = QStringLiteral("2026-03-01T09:00:00.000Z");
            const qint64 id = record.add_session(session);
            PressRow press;
            press.session_id = id;
            press.pressed_utc = QStringLiteral("2026-03-01T09:00:01.000Z");
            record.add_press(press);
        }
        const auto window = open_window(record_path);
        QVERIFY(window);
        QCOMPARE(window->player_chooser()->box()->itemText(1), name);
        QCOMPARE(cell(*window, 0, SessionTableModel::player), name);
        // The dialog's list and its question about a delete.
        PlayersDialog* players = window->open_players();
        QCOMPARE(players->list()->topLevelItem(0)->text(0), name);
        players->list()->topLevelItem(0)->setSelected(true);
        players->ask_to_delete();
        auto* question = wait_for_child<QMessageBox>(*players);
        QVERIFY(question);
        QCOMPARE(question->textFormat(), Qt::PlainText);
        QVERIFY(question->text().contains(QStringLiteral("“%1”").arg(name)));
        // After the delete, the dialog names them as typed too.
        QSignalSpy changed(window.get(), &ProgressWindow::players_changed);
        for (QAbstractButton* button : question->buttons()) {
            if (question->buttonRole(button) == QMessageBox::DestructiveRole)
                button->click();
        }
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.first().first().toBool(), true);
        QVERIFY(says(*players,
                     QStringLiteral("“%1” was deleted: 1 sessions and 1 presses.").arg(name)));
    }

    // Goals set in the dialog are kept in the record, drawn as level lines on the over-time
    // charts of their player, and shown again when the dialog opens next.
    void goals_are_set_from_the_players_dialog() {
        write_small_record(record_path);
        const auto window = open_window(record_path);
        QVERIFY(window);
        PlayersDialog* players = window->open_players();
        QSignalSpy goals_changed(window.get(), &ProgressWindow::goals_changed);
        QVERIFY(!players->goals_button()->isEnabled());
        const auto choose_ana = [&] {
            for (int row = 0; row < players->list()->topLevelItemCount(); ++row) {
                if (players->list()->topLevelItem(row)->text(0) == ana)
                    players->list()->topLevelItem(row)->setSelected(true);
            }
        };
        choose_ana();
        QVERIFY(players->goals_button()->isEnabled());
        players->goals_button()->click();
        auto* goals = wait_for_child<GoalsDialog>(*players);
        QVERIFY(goals);
        // The player's name is data in the title, and every box starts at no goal.
        QCOMPARE(goals->windowTitle(), u"Goals for “%1”"_qs.arg(ana));
        QCOMPARE(goals->share_box(Label::short_press)->text(), u"No goal"_qs);
        goals->share_box(Label::short_press)->setValue(90);
        goals->spread_box(Label::long_press)->setValue(150);
        goals->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        QVERIFY(goals_changed.wait(window_wait_ms));
        QCOMPARE(goals_changed.takeFirst().first().toBool(), true);
        QVERIFY(says(*players, u"The goals of “%1” were saved."_qs.arg(ana)));
        {
            const RecordConnection record(record_path);
            const auto player = find_player(record.database(), ana).value;
            QVERIFY(player);
            const auto kept = fetch_goals(record.database(), player->id).value;
            QCOMPARE(kept[0].share_right_percent, std::optional(90));
            QCOMPARE(kept[0].spread_ms, std::nullopt);
            QCOMPARE(kept[1].share_right_percent, std::nullopt);
            QCOMPARE(kept[1].spread_ms, std::optional(150));
        }

        // Drawn for Ana alone: every player's charts have no one's goal.
        choose(*window, ana);
        // The over-time tab draws once shown.
        window->chart_tabs()->setCurrentIndex(1);
        const QChart& share = *chart_view(*window->trend_charts(), Figure::share_right)->chart();
        const QChart& spread = *chart_view(*window->trend_charts(), Figure::spread)->chart();
        QTRY_COMPARE_WITH_TIMEOUT(levels_of(share, u"Goal"_qs), (QList<double>{90, 90}),
                                  window_wait_ms);
        QCOMPARE(levels_of(spread, u"Goal"_qs), (QList<double>{150, 150}));
        choose(*window, u"All players"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(levels_of(share, u"Goal"_qs).isEmpty(), window_wait_ms);

        choose_ana();
        QTRY_VERIFY_WITH_TIMEOUT(players->goals_button()->isEnabled(), window_wait_ms);
        GoalsDialog* again = players->ask_for_goals();
        QVERIFY(again);
        QCOMPARE(again->share_box(Label::short_press)->value(), 90);
        QCOMPARE(again->spread_box(Label::long_press)->value(), 150);
        QCOMPARE(again->spread_box(Label::short_press)->text(), u"No goal"_qs);
        again->reject();
    }

    // Three sessions of ten short presses, each 450 ms below the threshold (a spread of 0):
    //   1 Jan 10:00, 5 right | 3 Jan 10:00, 10 right | 8 Jan 10:00, 10 right
    // The 7-day share: 50 % on the 1st, 75 % on the 3rd (15 of 20), 100 % on the 8th (the 1st
    // gone). The best share is the first at 100 %, the 3rd's; the smallest spread the first of
    // the three alike, the 1st's.
    void the_over_time_charts_draw_the_rolling_mean_and_the_bests() {
        const QDate first(2027, 1, 1);
        {
            FixtureRecord record(record_path);
            const std::array<std::pair<int, int>, 3> days{{{0, 5}, {2, 10}, {7, 10}}};
            for (const auto& [offset, right] : days) {
                SessionRow session;
                session.started_utc = QDateTime(first.addDays(offset), QTime(10, 0), Qt::UTC)
                                          .toString(Qt::ISODateWithMs);
                session.ended_utc = session.started_utc;
                const qint64 id = record.add_session(session);
                for (int i = 0; i < 10; ++i) {
                    PressRow press;
                    press.session_id = id;
                    press.pressed_utc = session.started_utc;
                    press.hold_ms = 400;
                    press.judged_right = i < right;
                    record.add_press(press);
                }
            }
        }
        const auto window = open_window(record_path);
        QVERIFY(window);
        window->chart_tabs()->setCurrentIndex(1);
        const QChart& share = *chart_view(*window->trend_charts(), Figure::share_right)->chart();
        const QChart& spread = *chart_view(*window->trend_charts(), Figure::spread)->chart();
        const QList<QPointF> rolling{{at_ms(first, 0), 50},
                                     {at_ms(first.addDays(2), 0), 75},
                                     {at_ms(first.addDays(7), 0), 100}};
        QTRY_COMPARE_WITH_TIMEOUT(all_points(share, u"7-day mean"_qs), rolling, window_wait_ms);
        QCOMPARE(all_points(share, u"Personal best"_qs),
                 (QList<QPointF>{{at_ms(first.addDays(2), 10), 100}}));
        QCOMPARE(all_points(spread, u"Personal best"_qs), (QList<QPointF>{{at_ms(first, 10), 0}}));
        // The best's star is drawn inside the time axis, per day as per session.
        window->trend_charts()->set_step(TrendStep::day);
        QTRY_COMPARE_WITH_TIMEOUT(all_points(share, u"7-day mean"_qs), rolling, window_wait_ms);
        QCOMPARE(all_points(share, u"Personal best"_qs).size(), 1);
    }

    void players_are_added_renamed_and_deleted_from_the_window() {
        write_small_record(record_path);
        const auto window = open_window(record_path);
        QVERIFY(window);
        PlayersDialog* players = window->open_players();
        QCOMPARE(players->list()->topLevelItemCount(), 3);
        QSignalSpy changed(window.get(), &ProgressWindow::players_changed);
        QSignalSpy listed(window.get(), &ProgressWindow::record_shown);
        const auto answer = [&](const QString& typed) {
            auto* ask = wait_for_child<QInputDialog>(*players);
            QVERIFY(ask);
            ask->setTextValue(typed);
            ask->accept();
        };

        players->ask_to_add();
        answer(QStringLiteral("  Bea "));
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(players->list()->topLevelItemCount(), 4, window_wait_ms);
        QVERIFY(box_items(*window->player_chooser()->box()).contains(u"Bea"_qs));

        // Another's name in other case is refused, and the dialog says why.
        players->ask_to_add();
        answer(QStringLiteral("BEA"));
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), false);
        QVERIFY(says(*players, u"Another player is already called “BEA”."_qs));

        // Ana renamed: her sessions stay hers.
        const auto row_of = [&](const QString& name) {
            for (int row = 0; row < players->list()->topLevelItemCount(); ++row) {
                if (players->list()->topLevelItem(row)->text(0) == name)
                    return row;
            }
            return -1;
        };
        players->list()->topLevelItem(row_of(ana))->setSelected(true);
        players->ask_to_rename();
        answer(QStringLiteral("Ana"));
        QVERIFY(changed.wait(window_wait_ms));
        QTRY_VERIFY_WITH_TIMEOUT(row_of(u"Ana"_qs) >= 0, window_wait_ms);
        QCOMPARE(players->list()->topLevelItem(row_of(u"Ana"_qs))->text(1), u"2"_qs);

        // Deleted after a question that names what goes: her two sessions and four presses.
        players->list()->clearSelection();
        players->list()->topLevelItem(row_of(u"Ana"_qs))->setSelected(true);
        players->ask_to_delete();
        auto* question = wait_for_child<QMessageBox>(*players);
        QVERIFY(question);
        QCOMPARE(question->text(),
                 u"“Ana” will be deleted for good, with 2 sessions, 4 presses and every device "
                 "test of theirs; this cannot be undone. A game playing as them goes on and "
                 "records them as a new player of that name."_qs);
        for (QAbstractButton* button : question->buttons()) {
            if (question->buttonRole(button) == QMessageBox::DestructiveRole)
                button->click();
        }
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(players->list()->topLevelItemCount(), 3, window_wait_ms);
        QCOMPARE(row_of(u"Ana"_qs), -1);
        QTRY_COMPARE_WITH_TIMEOUT(window->session_view()->model()->rowCount(), 2, window_wait_ms);
        QVERIFY(!read_all(record_path).contains("Ana"));
    }
};

QTEST_MAIN(TestProgressPlayersWindow)
#include "test_progress_players_window.moc"
