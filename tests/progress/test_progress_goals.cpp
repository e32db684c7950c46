// SPDX-License-Identifier: GPL-3.0-or-later
// A therapist's goals and the long-range history they are read against: the 7-day rolling
// figures, each kind's personal bests, when a goal counts as met, and goals kept in the record,
// set, cleared and deleted with their player. Every figure below is worked out by hand.
#include "progress/core/goals.h"
#include "progress/core/history.h"
#include "progress/core/record_eraser.h"
#include "progress/core/record_file.h"
#include "progress/core/report_data.h"

#include "record_fixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <span>
#include <vector>

Q_DECLARE_METATYPE(halvoro::progress::Tally)
Q_DECLARE_METATYPE(halvoro::progress::Goal)
Q_DECLARE_METATYPE(halvoro::progress::Label)
Q_DECLARE_METATYPE(std::vector<bool>)

namespace halvoro::progress {

namespace {

using testing::FixtureRecord;
using testing::PressRow;
using testing::SessionRow;

// `presses` presses of which `right` were judged right, their errors alternating +error_ms and
// -error_ms: a mean of 0 and a spread of error_ms exactly (presses even).
Tally tally_of(qint64 presses, qint64 right, qint64 error_ms = 0) {
    Tally tally;
    tally.presses = presses;
    tally.right = right;
    tally.error_sum_ms = presses % 2 == 0 ? 0 : error_ms;
    tally.error_square_sum_ms2 = presses * error_ms * error_ms;
    return tally;
}

LabelTallies kinds(const Tally& short_presses, const Tally& long_presses = {}) {
    return {short_presses, long_presses};
}

Goal goal_of(std::optional<int> share, std::optional<int> spread) {
    Goal goal;
    goal.share_right_percent = share;
    goal.spread_ms = spread;
    return goal;
}

const QDate new_year(2027, 1, 1);

// Three days of practice, the 1st, 3rd and 8th of January:
//   short: 10 presses, 5 right | 10 presses, 10 right | 10 presses, 10 right (errors 0)
//   long:  10 right, spread 200 | 10 right, spread 50 | 10 right, spread 50
// Their 7-day figures: the 3rd pools the 1st and the 3rd (short 15 of 20 right, 75 %; long
// spread sqrt((10 * 200^2 + 10 * 50^2) / 20) = 145.8 ms); the 8th pools the 3rd and the 8th, the
// 1st having left (short 100 %, long spread 50).
std::vector<PracticeDay> three_days() {
    std::vector<PracticeDay> days{
        {new_year, kinds(tally_of(10, 5), tally_of(10, 10, 200)), {}},
        {new_year.addDays(2), kinds(tally_of(10, 10), tally_of(10, 10, 50)), {}},
        {new_year.addDays(7), kinds(tally_of(10, 10), tally_of(10, 10, 50)), {}},
    };
    roll_days(days);
    return days;
}

QString utc_at(const QDate& day, int hour) {
    return QDateTime(day, QTime(hour, 0), Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

class TestProgressGoals : public QObject {
    Q_OBJECT

private slots:
    // Met means: at least 10 presses, right * 100 >= percent * presses, and a spread strictly
    // under the goal's.
    void a_goal_is_met_by_enough_presses_that_reach_it_data() {
        QTest::addColumn<Tally>("presses");
        QTest::addColumn<Goal>("goal");
        QTest::addColumn<bool>("met");
        QTest::newRow("exactly the share") << tally_of(10, 9) << goal_of(90, {}) << true;
        QTest::newRow("one right too few") << tally_of(10, 8) << goal_of(90, {}) << false;
        QTest::newRow("9 presses, all right") << tally_of(9, 9) << goal_of(90, {}) << false;
        QTest::newRow("a share of 0 asks for presses alone")
            << tally_of(10, 0) << goal_of(0, {}) << true;
        QTest::newRow("spread exactly the goal")
            << tally_of(10, 0, 150) << goal_of({}, 150) << false;
        QTest::newRow("spread 1 ms under") << tally_of(10, 0, 149) << goal_of({}, 150) << true;
        QTest::newRow("both: the spread fails")
            << tally_of(10, 10, 150) << goal_of(90, 150) << false;
        QTest::newRow("both: the share fails") << tally_of(10, 8, 100) << goal_of(90, 150) << false;
        QTest::newRow("both met") << tally_of(10, 10, 100) << goal_of(90, 150) << true;
        QTest::newRow("no goal") << tally_of(10, 10) << goal_of({}, {}) << false;
    }
    void a_goal_is_met_by_enough_presses_that_reach_it() {
        QFETCH(Tally, presses);
        QFETCH(Goal, goal);
        QFETCH(bool, met);
        QCOMPARE(meets_goal(goal, presses), met);
    }

    void the_rolling_figures_pool_the_seven_days_up_to_each() {
        const std::vector<PracticeDay> days = three_days();
        QCOMPARE(days[0].week_tallies[0], tally_of(10, 5));
        QCOMPARE(days[1].week_tallies[0].presses, 20);
        QCOMPARE(days[1].week_tallies[0].right, 15);
        QCOMPARE(*days[1].week_tallies[1].error_deviation_ms(), std::sqrt(21250.0));
        // The 1st is 7 days before the 8th: out of its window.
        QCOMPARE(days[2].week_tallies[0].presses, 20);
        QCOMPARE(days[2].week_tallies[0].right, 20);
        QCOMPARE(*days[2].week_tallies[1].error_deviation_ms(), 50.0);
    }

    // The first day whose 7-day figures meet the goal; a day's own figures alone do not count.
    void a_goal_is_first_met_on_the_first_day_its_week_meets_it_data() {
        QTest::addColumn<Label>("label");
        QTest::addColumn<Goal>("goal");
        QTest::addColumn<int>("day"); // of January; 0: never
        QTest::newRow("short 50 %: met the first day")
            << Label::short_press << goal_of(50, {}) << 1;
        // The 3rd is all right on its own, but its 7 days are 75 %.
        QTest::newRow("short 90 %: met once the poor day leaves")
            << Label::short_press << goal_of(90, {}) << 8;
        QTest::newRow("short 100 % and spread under 1 ms")
            << Label::short_press << goal_of(100, 1) << 8;
        QTest::newRow("long spread under 150: met later")
            << Label::long_press << goal_of({}, 150) << 3;
        QTest::newRow("long spread under 51") << Label::long_press << goal_of({}, 51) << 8;
        QTest::newRow("long spread under 50: never") << Label::long_press << goal_of({}, 50) << 0;
        QTest::newRow("no goal: never") << Label::long_press << goal_of({}, {}) << 0;
    }
    void a_goal_is_first_met_on_the_first_day_its_week_meets_it() {
        QFETCH(Label, label);
        QFETCH(Goal, goal);
        QFETCH(int, day);
        const std::optional<QDate> met = first_day_met(goal, label, three_days());
        QCOMPARE(met, day == 0 ? std::nullopt : std::optional(QDate(2027, 1, day)));
    }

    // Days are the zone's; sessions without presses or without a time are no day.
    void practice_days_follow_the_zone() {
        const QDateTime late(new_year, QTime(23, 30), Qt::UTC);
        const std::vector<SessionTallies> sessions{
            {late, kinds(tally_of(10, 10))},
            {late.addSecs(3600), kinds(tally_of(10, 0))},
            {late.addDays(1), kinds({})},
            {QDateTime(), kinds(tally_of(10, 10))},
        };
        const std::vector<PracticeDay> in_utc = practice_days(sessions, QTimeZone::utc());
        QCOMPARE(in_utc.size(), std::size_t(2));
        QCOMPARE(in_utc[0].day, new_year);
        QCOMPARE(in_utc[1].week_tallies[0].right, 10);
        QCOMPARE(in_utc[1].week_tallies[0].presses, 20);
        const std::vector<PracticeDay> east = practice_days(sessions, QTimeZone(2 * 3600));
        QCOMPARE(east.size(), std::size_t(1));
        QCOMPARE(east[0].day, new_year.addDays(1));
        QCOMPARE(east[0].day_tallies[0].presses, 20);
    }

    // Session by session:          short             long
    //   0                          10: 9 right, 100  -
    //   1                          10: 10 right, 120 -
    //   2                          9: 9 right, 0     -   (too few presses to count)
    //   3                          20: 20 right, 80  -
    //   4                          -                 10: 5 right, 30
    // The best share is the first to reach 100 % (1, not 3); the smallest spread 3's.
    void personal_bests_are_the_first_best_of_enough_presses() {
        const QDateTime start(new_year, QTime(9, 0), Qt::UTC);
        const std::vector<SessionTallies> sessions{
            {start, kinds(tally_of(10, 9, 100))},
            {start.addDays(1), kinds(tally_of(10, 10, 120))},
            {start.addDays(2), kinds(tally_of(9, 9, 0))},
            {start.addDays(3), kinds(tally_of(20, 20, 80))},
            {start.addDays(4), kinds({}, tally_of(10, 5, 30))},
        };
        const PersonalBests bests = find_bests(sessions);
        QCOMPARE(bests.share[0], std::optional<std::size_t>(1));
        QCOMPARE(bests.spread[0], std::optional<std::size_t>(3));
        QCOMPARE(bests.share[1], std::optional<std::size_t>(4));
        QCOMPARE(bests.spread[1], std::optional<std::size_t>(4));
        QCOMPARE(find_bests(std::span(sessions).subspan(2, 1)).share[0], std::nullopt);
    }

    // Of each player's sessions that never ended, the newest may be the one a game plays now.
    void sessions_that_never_ended_were_cut_short_data() {
        QTest::addColumn<bool>("game_may_run");
        QTest::addColumn<std::vector<bool>>("cut_short");
        // Player 1 open, player 2 ended, player 1 open, player 2 open.
        QTest::newRow("no game running") << false << std::vector<bool>{true, false, true, true};
        QTest::newRow("a game may be running")
            << true << std::vector<bool>{true, false, false, false};
    }
    void sessions_that_never_ended_were_cut_short() {
        QFETCH(bool, game_may_run);
        QFETCH(std::vector<bool>, cut_short);
        const std::vector<SessionEnding> sessions{{1, false}, {2, true}, {1, false}, {2, false}};
        QCOMPARE(cut_short_sessions(sessions, game_may_run), cut_short);
    }

    void a_sessions_length_runs_to_its_end_or_its_last_press() {
        const QDateTime start(new_year, QTime(9, 0), Qt::UTC);
        QCOMPARE(session_length_s(start, start.addSecs(754), start.addSecs(700)),
                 std::optional<qint64>(754));
        QCOMPARE(session_length_s(start, {}, start.addSecs(65)), std::optional<qint64>(65));
        QCOMPARE(session_length_s(start, {}, {}), std::nullopt);
        QCOMPARE(session_length_s({}, start, start), std::nullopt);
        QCOMPARE(session_length_s(start, start.addSecs(-1), {}), std::nullopt);
    }

    // Kept in the record: set, changed, cleared, and refused outside its ranges.
    void goals_are_kept_in_the_record() {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("practice.sqlite"));
        qint64 ana = 0;
        {
            FixtureRecord record(path);
            ana = record.add_player(QStringLiteral("Ana"), utc_at(new_year, 8));
        }
        QVERIFY(set_goal(path, ana, Label::long_press, goal_of(90, 150)).ok());
        QVERIFY(set_goal(path, ana, Label::short_press, goal_of({}, 200)).ok());
        QVERIFY(set_goal(path, ana, Label::short_press, goal_of(80, {})).ok());
        const auto read = [&] {
            const RecordConnection record(path);
            return fetch_goals(record.database(), ana).value;
        };
        PlayerGoals goals = read();
        QCOMPARE(goals[1].share_right_percent, std::optional(90));
        QCOMPARE(goals[1].spread_ms, std::optional(150));
        QVERIFY(goals[1].set.isValid());
        // A second goal for a kind replaces the first whole.
        QCOMPARE(goals[0].share_right_percent, std::optional(80));
        QCOMPARE(goals[0].spread_ms, std::nullopt);

        using Failure = GoalChangeResult::Failure;
        QCOMPARE(set_goal(path, ana, Label::long_press, goal_of(101, {})).failure,
                 Failure::out_of_range);
        QCOMPARE(set_goal(path, ana, Label::long_press, goal_of(-1, {})).failure,
                 Failure::out_of_range);
        QCOMPARE(set_goal(path, ana, Label::long_press, goal_of({}, 0)).failure,
                 Failure::out_of_range);
        QCOMPARE(set_goal(path, ana, Label::long_press, goal_of({}, most_spread_ms + 1)).failure,
                 Failure::out_of_range);
        QCOMPARE(set_goal(path, ana + 1, Label::long_press, goal_of(90, {})).failure,
                 Failure::no_such_player);
        QCOMPARE(read()[1].share_right_percent, std::optional(90));

        QVERIFY(set_goal(path, ana, Label::long_press, goal_of({}, {})).ok());
        goals = read();
        QVERIFY(!goals[1].any());
        QVERIFY(goals[0].any());
    }

    // Deleting a player deletes their goals; deleting every session keeps the players' goals.
    void goals_go_with_their_player() {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("practice.sqlite"));
        qint64 ana = 0;
        qint64 bo = 0;
        {
            FixtureRecord record(path);
            ana = record.add_player(QStringLiteral("Ana"), utc_at(new_year, 8));
            bo = record.add_player(QStringLiteral("Bo"), utc_at(new_year, 8));
        }
        for (const qint64 player : {ana, bo})
            QVERIFY(set_goal(path, player, Label::short_press, goal_of(90, 100)).ok());
        QVERIFY(erase_all_records(path).ok());
        {
            const RecordConnection record(path);
            QCOMPARE(fetch_all_goals(record.database()).value.size(), 2);
        }
        QVERIFY(erase_player(path, ana).ok());
        const RecordConnection record(path);
        const auto left = fetch_all_goals(record.database()).value;
        QCOMPARE(left.size(), 1);
        QVERIFY(left.contains(bo));
    }

    // The report reads the chosen player's goal and the day it was first met, by the same rule;
    // every player's report of one player's sessions reads that player's.
    void the_report_states_when_a_goal_was_first_met() {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("practice.sqlite"));
        qint64 ana = 0;
        {
            // The short presses of three_days(): 5 of 10 right on the 1st, 10 of 10 on the 3rd
            // and on the 8th.
            FixtureRecord record(path);
            ana = record.add_player(QStringLiteral("Ana"), utc_at(new_year, 8));
            const std::array<std::pair<int, int>, 3> days{{{0, 5}, {2, 10}, {7, 10}}};
            for (const auto& [offset, right] : days) {
                SessionRow session;
                session.player_id = ana;
                session.started_utc = utc_at(new_year.addDays(offset), 10);
                session.ended_utc = utc_at(new_year.addDays(offset), 11);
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
        QVERIFY(set_goal(path, ana, Label::short_press, goal_of(90, {})).ok());
        QVERIFY(set_goal(path, ana, Label::long_press, goal_of(90, {})).ok());
        const RecordConnection record(path);
        ReportScope scope;
        scope.player_id = ana;
        const GatheredReport report = gather_report(record.database(), scope, QTimeZone::utc());
        QCOMPARE(report.failure, ReportFailure::none);
        QCOMPARE(report.data.goals[0].share_right_percent, std::optional(90));
        QCOMPARE(report.data.goal_first_met[0], std::optional(QDate(2027, 1, 8)));
        // No long presses: never met.
        QCOMPARE(report.data.goal_first_met[1], std::nullopt);
        // Every player's report, of sessions that are all Ana's, states her goals too.
        const GatheredReport everyone = gather_report(record.database(), {}, QTimeZone::utc());
        QCOMPARE(everyone.data.goal_first_met[0], std::optional(QDate(2027, 1, 8)));
    }
};

} // namespace halvoro::progress

QTEST_GUILESS_MAIN(halvoro::progress::TestProgressGoals)
#include "test_progress_goals.moc"
