// SPDX-License-Identifier: GPL-3.0-or-later
// The queries behind the session list and every chart, on the small record (small_record.h),
// added up by hand.
#include "progress/core/queries.h"
#include "progress/core/record_file.h"
#include "progress/core/rollups.h"

#include "read_kit.h"
#include "record_fixture.h"
#include "small_record.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

// Checks the tallies, trend points, histograms and spreads read from a practice record against
// sums worked out by hand. initTestCase writes the small record to a temporary directory, opens it
// and keeps its list of sessions; the tests after it read that shared connection and list and
// leave both as they are. Tests that need other contents write a record of their own in a second
// directory. A test paired with a _data method runs once for each of its rows. The constants ahead
// of the class are expected sums, so a change to the small record has to be carried into them.
Q_DECLARE_METATYPE(Tally)
Q_DECLARE_METATYPE(LabelTallies)
Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

// presses, right, sum of errors, sum of squared errors, sum of reactions
Tally tally(qint64 presses, qint64 right, qint64 errors, qint64 squares, qint64 reactions) {
    // All five arguments are qint64, so a swapped pair still compiles; the order has to stay the
    // one Tally expects.
    return {presses, right, errors, squares, reactions};
}

// The four errors are -255, +50, +150 and -50: they sum to -105 and their squares to 92525. The
// terms are written out so that each press can be found again in the splits and bins further down.
const Tally first_session =
    tally(4, 2, -255 + 50 + 150 - 50, 255 * 255 + 50 * 50 + 150 * 150 + 50 * 50, 2200);
// Errors of -200 and +100 partly cancel in the sum, -100, but not in the squares, 50000. The
// deviation needs both sums for that reason.
const Tally second_session = tally(2, 2, -100, 200 * 200 + 100 * 100, 800);
// A single press exactly on its threshold. Its error sums are zero although there is a press, so
// zero sums alone do not mean an empty tally.
const Tally fourth_session = tally(1, 0, 0, 0, 1000);

// Each session's short and long presses.
const LabelTallies first_kinds{tally(2, 1, -255 + 50, 255 * 255 + 50 * 50, 400 + 600),
                               tally(2, 1, 150 - 50, 150 * 150 + 50 * 50, 500 + 700)};
// Short presses come first and long ones second, the order that index_of gives the labels.
const LabelTallies second_kinds{tally(1, 1, -200, 200 * 200, 300),
                                tally(1, 1, 100, 100 * 100, 500)};
// The one press of this session is short, so the long entry stays empty. Both entries are
// compared, and a press filed under the wrong label would show in each.
const LabelTallies fourth_kinds{fourth_session, Tally{}};

// QTimeZone takes seconds east of UTC: 2 hours become 7200 and -10 become -36000. A fixed offset
// has no summer time and does not depend on the zone of the machine running the test.
QTimeZone fixed_zone(int hours) {
    return QTimeZone(hours * 3600);
}

// The text needs its trailing Z, or Qt would take it as local time. Text that does not parse gives
// an invalid QDateTime, not an error.
QDateTime utc(const char* text) {
    return QDateTime::fromString(QLatin1StringView(text), Qt::ISODateWithMs);
}

// One more press, the newest, for a listed session: a long touch press held 1 s at 850 ms.
bool add_newest_press(const QString& path, qint64 session_id) {
    // Stays false if the database does not open or the insert fails. The caller checks it, so a
    // press that never got in stops the test before any counts are compared.
    bool added = false;
    {
        // The handle has a scope of its own because removeDatabase must run after the last
        // QSqlDatabase that refers to the connection is gone; otherwise Qt warns that the
        // connection is still in use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newest-press"));
        db.setDatabaseName(path);
        added = db.open() &&
                run_sql(db, QStringLiteral(
                                "INSERT INTO presses(session_id, pressed_utc, level, difficulty,"
                                " circle_index, circle_x_px, circle_y_px, label, threshold_ms,"
                                " tolerance_ms, hold_ms, error_ms, judged_right, pointer,"
                                " press_dx_px, press_dy_px, stray_px, reaction_ms) VALUES(%1,"
                                " '2026-03-03T09:00:00.000Z', 1, 'normal', 4, 700, 500, 'long',"
                                " 850, 200, 1000, 150, 1, 'touch', 0, 0, 0, 900)")
                                .arg(session_id));
    }
    // Frees the name: the test that calls this runs once per data row and adds the connection
    // again each time.
    QSqlDatabase::removeDatabase(QStringLiteral("newest-press"));
    return added;
}

// How many presses the record holds that match `where`, counted on their own.
qint64 presses_where(const QSqlDatabase& db, const QString& where) {
    // The condition is pasted into the statement as it stands, so text values in it must bring
    // their own quotes.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM presses WHERE ") + where) || !query.next())
        return -1;
    // A failed query gave -1 above, which no count can equal, so a mistake in the condition cannot
    // pass for zero presses.
    return query.value(0).toLongLong();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase before them all
// and cleanupTestCase after. Slots ending in _data only supply rows to the slot they are named
// after.
class TestProgressQueries : public QObject {
    Q_OBJECT

private:
    // Declared before the connection and so destroyed after it: the directory must outlast the
    // open file inside it.
    QTemporaryDir dir;
    std::unique_ptr<RecordConnection> record;
    // Oldest session first. In the small record session n therefore stands at index n - 1, which
    // the tests rely on when they pick sessions[0] or sessions[2].
    std::vector<SessionSummary> sessions;

private slots:
    // If a check fails here, Qt Test skips the test methods, so they can use the record without
    // asking again whether it opened.
    void initTestCase() {
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("practice.sqlite"));
        write_small_record(path);
        record = std::make_unique<RecordConnection>(path);
        QVERIFY(record->usable());
        auto fetched = fetch_sessions(record->database());
        QVERIFY2(fetched.ok(), qPrintable(fetched.error));
        sessions = std::move(fetched.value.sessions);
    }
    // Closes the connection while the temporary directory still exists.
    void cleanupTestCase() { record.reset(); }

    // Each row gives sums and the four figures that must follow. For the first session these are 2
    // / 4 = 0.5 right, -105 / 4 = -26.25 ms of error and 2200 / 4 = 550 ms of reaction.
    void figures_follow_from_the_sums_data() {
        QTest::addColumn<Tally>("sums");
        QTest::addColumn<double>("share_right");
        QTest::addColumn<double>("bias_ms");
        QTest::addColumn<double>("consistency_ms");
        QTest::addColumn<double>("reaction_ms");
        // sqrt(4 * 92525 - 105^2) / 4
        QTest::newRow("first session")
            << first_session << 0.5 << -26.25 << 149.80716771903806 << 550.0;
        // errors -200 and +100: mean -50, each 150 away from it
        QTest::newRow("second session") << second_session << 1.0 << -50.0 << 150.0 << 400.0;
        // The deviation divides by the number of presses, not by one fewer, so a single press has
        // a deviation of 0 and not 0 / 0.
        QTest::newRow("one press deviates by nothing")
            << fourth_session << 0.0 << 0.0 << 0.0 << 1000.0;
        // 1e6, 1e6 + 1, 1e6 + 2: the squares near 3e12 must not swallow a variance of 2/3
        QTest::newRow("large errors close together")
            << tally(3, 3, 3000003, 3000006000005, 3) << 1.0 << 1000001.0 << std::sqrt(2.0 / 3.0)
            << 1.0;
        // a million presses 30 s late each: exactly no spread
        QTest::newRow("a million equal errors")
            << tally(1000000, 0, 30000000000, 900000000000000, 0) << 0.0 << 30000.0 << 0.0 << 0.0;
    }
    // The last row also guards the range of the arithmetic: presses times squares is 1e6 * 9e14 =
    // 9e20, while a qint64 ends near 9.2e18. The deviation cannot be worked out by plain 64-bit
    // multiplication.
    void figures_follow_from_the_sums() {
        QFETCH(Tally, sums);
        QFETCH(double, share_right);
        QFETCH(double, bias_ms);
        QFETCH(double, consistency_ms);
        QFETCH(double, reaction_ms);
        QCOMPARE(sums.share_right().value(), share_right);
        QCOMPARE(sums.mean_error_ms().value(), bias_ms);
        // QCOMPARE lets doubles differ by about one part in 10^12, which leaves no room around
        // zero: the rows without spread need exactly 0.
        QCOMPARE(sums.error_deviation_ms().value(), consistency_ms);
        QCOMPARE(sums.mean_reaction_ms().value(), reaction_ms);
    }
    // With no presses there is nothing to divide by, so each figure is absent. That keeps an empty
    // tally apart from fourth_session, whose mean error is a real 0.
    void an_empty_tally_has_no_figures() {
        const Tally none;
        QVERIFY(!none.share_right());
        QVERIFY(!none.mean_error_ms());
        QVERIFY(!none.error_deviation_ms());
        QVERIFY(!none.mean_reaction_ms());
    }
    // Sums can be added member by member: -105 - 100 = -205, and 92525 + 50000 = 142525. Means of
    // four and of two presses could not be joined this way without their weights.
    void tallies_add_up() {
        Tally both = first_session;
        both += second_session;
        QCOMPARE(both, tally(6, 4, -205, 142525, 3000));
    }

    void sessions_are_listed_oldest_first_with_their_tallies() {
        // Checked ahead of the loop, which indexes arrays of four by the position in the list.
        QCOMPARE(sessions.size(), std::size_t(4));
        const std::array<Tally, 4> totals{first_session, second_session, Tally{}, fourth_session};
        const std::array<const char*, 4> difficulties{"normal", "hard", "easy", "easy"};
        const std::array<int, 4> levels{1, 2, 0, 0};
        const std::array<const char*, 4> starts{
            "2026-03-01T09:00:00.000Z", "2026-03-01T22:30:00.000Z", "2026-03-02T23:30:00.000Z",
            "2026-03-03T08:00:00.000Z"};
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            QCOMPARE(sessions[i].id, qint64(i + 1));
            QCOMPARE(sessions[i].total, totals[i]);
            QCOMPARE(sessions[i].difficulty, QLatin1StringView(difficulties[i]));
            QCOMPARE(sessions[i].levels_completed, levels[i]);
            QCOMPARE(sessions[i].started, utc(starts[i]));
            // QDateTime values are equal when they name the same instant, whatever their zone, so
            // the comparison above would also accept a local time. The spec has to be checked
            // apart.
            QCOMPARE(sessions[i].started.timeSpec(), Qt::UTC);
        }
    }
    void a_session_is_split_by_pointer_and_label() {
        const SessionSummary& first = sessions[0];
        // Both splits must account for all four presses: by pointer the errors are -55 and -50, by
        // label -205 and +100, and each pair comes to the session's -105.
        QCOMPARE(first.by_pointer[index_of(Pointer::mouse)],
                 tally(3, 2, -55, 255 * 255 + 50 * 50 + 150 * 150, 1500));
        QCOMPARE(first.by_pointer[index_of(Pointer::touch)], tally(1, 0, -50, 2500, 700));
        QCOMPARE(first.by_pointer[index_of(Pointer::pen)], Tally{});
        QCOMPARE(first.by_label[index_of(Label::short_press)],
                 tally(2, 1, -205, 255 * 255 + 50 * 50, 1000));
        QCOMPARE(first.by_label[index_of(Label::long_press)],
                 tally(2, 1, 100, 150 * 150 + 50 * 50, 1200));
        QVERIFY(first.used(Pointer::mouse) && first.used(Pointer::touch));
        QVERIFY(!first.used(Pointer::pen));
        // The third session has no presses, so no pointer counts as used in it.
        QVERIFY(!sessions[2].used(Pointer::mouse));
    }
    void a_start_that_is_not_a_time_is_kept_as_text() {
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("practice.sqlite"));
        {
            // The fixture lives in a block of its own, so it is gone before the same file is
            // opened for reading.
            FixtureRecord fixture(path);
            SessionRow row;
            row.started_utc = QStringLiteral("yesterday");
            fixture.add_session(row);
        }
        const RecordConnection reader(path);
        const auto fetched = fetch_sessions(reader.database());
        QVERIFY(fetched.ok());
        QCOMPARE(fetched.value.sessions.size(), std::size_t(1));
        // One unreadable start does not fail the whole list: the session is still there, with an
        // invalid time and its original text beside it.
        QVERIFY(!fetched.value.sessions[0].started.isValid());
        QCOMPARE(fetched.value.sessions[0].started_text, QStringLiteral("yesterday"));
        QVERIFY(trend_points(fetched.value.sessions, TrendStep::session, QTimeZone::utc()).empty());
    }

    void points_over_time_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("zone_hours");
        QTest::addColumn<QList<QDateTime>>("times");
        QTest::addColumn<QList<LabelTallies>>("tallies");
        // Sessions 1 and 2 merged, kind by kind: the short errors are -205 - 200 = -405 over three
        // presses, the long ones 100 + 100 = 200 over three.
        const LabelTallies first_two{tally(3, 2, -205 - 200, 65025 + 2500 + 40000, 1300),
                                     tally(3, 2, 100 + 100, 22500 + 2500 + 10000, 1700)};
        // Session 3 has no presses, so it makes no point anywhere.
        QTest::newRow("per session")
            << int(TrendStep::session) << 0
            << QList<QDateTime>{utc("2026-03-01T09:00:00.000Z"), utc("2026-03-01T22:30:00.000Z"),
                                utc("2026-03-03T08:00:00.000Z")}
            << QList<LabelTallies>{first_kinds, second_kinds, fourth_kinds};
        // The starts at 09:00Z and 22:30Z fall on the same UTC day and share a point. 2 March
        // holds only the session without presses, so that day is left out and not shown as zero.
        QTest::newRow("per day in UTC")
            << int(TrendStep::day) << 0
            << QList<QDateTime>{QDateTime({2026, 3, 1}, {0, 0}, fixed_zone(0)),
                                QDateTime({2026, 3, 3}, {0, 0}, fixed_zone(0))}
            << QList<LabelTallies>{first_two, fourth_kinds};
        // 22:30Z is half past midnight on the next day two hours east.
        QTest::newRow("per day two hours east")
            << int(TrendStep::day) << 2
            << QList<QDateTime>{QDateTime({2026, 3, 1}, {0, 0}, fixed_zone(2)),
                                QDateTime({2026, 3, 2}, {0, 0}, fixed_zone(2)),
                                QDateTime({2026, 3, 3}, {0, 0}, fixed_zone(2))}
            << QList<LabelTallies>{first_kinds, second_kinds, fourth_kinds};
        // 09:00Z is 23:00 of the day before, ten hours west.
        QTest::newRow("per day ten hours west")
            << int(TrendStep::day) << -10
            << QList<QDateTime>{QDateTime({2026, 2, 28}, {0, 0}, fixed_zone(-10)),
                                QDateTime({2026, 3, 1}, {0, 0}, fixed_zone(-10)),
                                QDateTime({2026, 3, 2}, {0, 0}, fixed_zone(-10))}
            << QList<LabelTallies>{first_kinds, second_kinds, fourth_kinds};
    }
    // The step travels through the table as an int and is cast back here. The zone decides where
    // days begin, so the same sessions give two points in UTC and three in the other zones.
    void points_over_time() {
        QFETCH(int, step);
        QFETCH(int, zone_hours);
        QFETCH(QList<QDateTime>, times);
        QFETCH(QList<LabelTallies>, tallies);
        const auto points = trend_points(sessions, TrendStep(step), fixed_zone(zone_hours));
        QCOMPARE(points.size(), std::size_t(times.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            // A day's point stands at midnight in the zone asked for: two hours east, 2 March
            // begins at 22:00Z on 1 March.
            QCOMPARE(points[i].at, times[qsizetype(i)]);
            QCOMPARE(points[i].by_label, tallies[qsizetype(i)]);
        }
    }

    // The sessions are chosen by their position in the list, counted from 0. The histogram and
    // spread queries take session ids instead, which start at 1 in this record.
    void pointers_side_by_side_for_the_chosen_sessions() {
        const std::array<std::size_t, 2> first_two{0, 1};
        const auto two = pointer_tallies(sessions, first_two);
        // Mouse: short a (-255) and b (+50), long c (+150); touch: long d (-50); pen: session 2.
        QCOMPARE(two[index_of(Pointer::mouse)],
                 (LabelTallies{tally(2, 1, -205, 255 * 255 + 50 * 50, 1000),
                               tally(1, 1, 150, 150 * 150, 500)}));
        QCOMPARE(two[index_of(Pointer::touch)],
                 (LabelTallies{Tally{}, tally(1, 0, -50, 2500, 700)}));
        QCOMPARE(two[index_of(Pointer::pen)], second_kinds);
        // Sessions 3 and 4. The first of them adds nothing, so only the touch press of session 4
        // is left, and the other pointers must come back empty, not missing.
        const std::array<std::size_t, 2> last_two{2, 3};
        const auto last = pointer_tallies(sessions, last_two);
        QCOMPARE(last[index_of(Pointer::mouse)], LabelTallies{});
        QCOMPARE(last[index_of(Pointer::touch)], fourth_kinds);
        QCOMPARE(last[index_of(Pointer::pen)], LabelTallies{});
    }

    void each_kind_of_press_keeps_its_own_figures() {
        // Short presses let go 287 ms before the threshold and long ones held 180 ms past it:
        // mixed, they would read as a mean of +24 ms and a deviation of 220 ms.
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("practice.sqlite"));
        write_apart_record(path);
        const RecordConnection reader(path);
        const auto fetched = fetch_sessions(reader.database());
        QVERIFY2(fetched.ok(), qPrintable(fetched.error));
        const SessionSummary& first = fetched.value.sessions.at(0);
        const Tally& short_presses = first.by_label[index_of(Label::short_press)];
        const Tally& long_presses = first.by_label[index_of(Label::long_press)];
        // The errors are -286, -287 and -288, which sum to -861; the long ones are 179, 180 and
        // 181, twice each, which sum to 1080.
        QCOMPARE(short_presses, tally(3, 3, -861, 286 * 286 + 287 * 287 + 288 * 288, 1338));
        QCOMPARE(long_presses, tally(6, 6, 1080, 2 * (179 * 179 + 180 * 180 + 181 * 181), 3600));
        QCOMPARE(short_presses.mean_error_ms().value(), -287.0);
        QCOMPARE(long_presses.mean_error_ms().value(), 180.0);
        // sqrt(2/3) each: the holds of a kind vary by a millisecond either way.
        QCOMPARE(short_presses.error_deviation_ms().value(), std::sqrt(2.0 / 3.0));
        QCOMPARE(long_presses.error_deviation_ms().value(), std::sqrt(2.0 / 3.0));
        // The total mixes both kinds: (-861 + 1080) / 9 = 24.33 ms. Neither kind has a press
        // anywhere near that figure, which is why the charts need the split.
        QCOMPARE(std::lround(first.total.mean_error_ms().value()), 24L);
        QCOMPARE(std::lround(first.total.error_deviation_ms().value()), 220L);

        // By pointer, each kind apart too: the touch screen made the second session's presses.
        const std::array<std::size_t, 2> both{0, 1};
        const auto pointers = pointer_tallies(fetched.value.sessions, both);
        QCOMPARE(pointers[index_of(Pointer::touch)],
                 (LabelTallies{tally(2, 2, -561, 280 * 280 + 281 * 281, 893),
                               tally(1, 1, 200, 200 * 200, 600)}));
        // The mouse made all of the first session's presses and none of the second's, so its
        // tallies equal the first session's split by label.
        QCOMPARE(pointers[index_of(Pointer::mouse)], first.by_label);
    }

    // The width is the smallest of 1, 2, 5, 10, 20 and so on that covers low to high in at most 60
    // bins, with bins starting at multiples of the width. For -255 to 200, a width of 5 needs bins
    // -51 to 40, which is 92; a width of 10 needs -26 to 20, which is 47.
    void bin_widths_step_1_2_5_data() {
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::addColumn<qint64>("bin");
        QTest::newRow("one value") << qint64(0) << qint64(0) << qint64(1);
        QTest::newRow("sixty values") << qint64(0) << qint64(59) << qint64(1);
        QTest::newRow("sixty-one values") << qint64(0) << qint64(60) << qint64(2);
        QTest::newRow("sixty across zero") << qint64(-1) << qint64(58) << qint64(1);
        // Division has to round down, not towards zero: -1 belongs to the bin that starts at -2.
        // From -1 to 59 are 61 values, one too many for bins of 1.
        QTest::newRow("floor below zero") << qint64(-1) << qint64(59) << qint64(2);
        QTest::newRow("two sessions") << qint64(-255) << qint64(200) << qint64(10);
        QTest::newRow("just past 60 bins of 10") << qint64(-300) << qint64(300) << qint64(20);
        QTest::newRow("minutes late") << qint64(-5000) << qint64(30000) << qint64(1000);
    }
    void bin_widths_step_1_2_5() {
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QFETCH(qint64, bin);
        QCOMPARE(histogram_bin_ms(low, high), bin);
    }

    // A press falls in bin (error - low) / bin. In the first row +50 gives (50 + 260) / 10 = 31,
    // and the upper end of the band, +200, gives 46, hence 47 bins although the largest error is
    // only +150.
    void hold_errors_come_back_in_bins_data() {
        QTest::addColumn<std::vector<qint64>>("chosen");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("bin");
        QTest::addColumn<int>("bins");
        QTest::addColumn<QList<int>>("short_filled"); // bins holding one press each
        QTest::addColumn<QList<int>>("long_filled");
        QTest::addColumn<QList<qint64>>("short_range"); // errors min, max; tolerance min, max
        QTest::addColumn<QList<qint64>>("long_range");
        // -255 .. +200 (the widest band): bins of 10 from -260; -255 is in bin 0, not bin -1.
        QTest::newRow("two sessions")
            << std::vector<qint64>{1, 2} << qint64(-260) << qint64(10) << 47 << QList<int>{0, 6, 31}
            << QList<int>{21, 36, 41} << QList<qint64>{-255, 50, 100, 200}
            << QList<qint64>{-50, 150, 100, 200};
        // -300 .. +300 needs bins of 20; an error of exactly 0 opens the bin [0, 20).
        QTest::newRow("the threshold itself")
            << std::vector<qint64>{4} << qint64(-300) << qint64(20) << 31 << QList<int>{15}
            << QList<int>{} << QList<qint64>{0, 0, 300, 300} << QList<qint64>{};
    }
    void hold_errors_come_back_in_bins() {
        QFETCH(std::vector<qint64>, chosen);
        QFETCH(qint64, low);
        QFETCH(qint64, bin);
        QFETCH(int, bins);
        QFETCH(QList<int>, short_filled);
        QFETCH(QList<int>, long_filled);
        QFETCH(QList<qint64>, short_range);
        QFETCH(QList<qint64>, long_range);
        const auto fetched = fetch_error_histogram(record->database(), chosen);
        QVERIFY2(fetched.ok(), qPrintable(fetched.error));
        const ErrorHistogram& histogram = fetched.value;
        QCOMPARE(histogram.low_ms, low);
        QCOMPARE(histogram.bin_ms, bin);
        QCOMPARE(histogram.bin_count, bins);
        // A QCOMPARE that fails in here returns from the lambda only. The failure is recorded, and
        // the test goes on with the next label.
        const auto check = [&](Label label, const QList<int>& filled, const QList<qint64>& range) {
            const LabelErrors& errors = histogram.labels[index_of(label)];
            // Both labels share the same bins, so even a label without presses has a full row of
            // zero counts. The size is compared before the loop indexes the counts.
            QCOMPARE(errors.counts.size(), std::size_t(bins));
            for (int i = 0; i < bins; ++i)
                QCOMPARE(errors.counts[std::size_t(i)], qint64(filled.contains(i) ? 1 : 0));
            // Counting the filled bins gives the number of presses only while no bin holds two,
            // which is true of the rows above.
            QCOMPARE(errors.presses, qint64(filled.size()));
            // A label without presses has no smallest or largest error, so its range is left empty
            // in the table and not compared.
            if (!range.isEmpty()) {
                QCOMPARE(QList<qint64>({errors.min_error_ms, errors.max_error_ms,
                                        errors.min_tolerance_ms, errors.max_tolerance_ms}),
                         range);
            }
        };
        check(Label::short_press, short_filled, short_range);
        check(Label::long_press, long_filled, long_range);
        // The binned presses' figures come with the bins.
        Tally short_tally;
        Tally long_tally;
        // The expected tallies are added up from the session list, so this also ties the histogram
        // query to fetch_sessions: both must count the same presses.
        for (const SessionSummary& session : sessions) {
            if (std::find(chosen.begin(), chosen.end(), session.id) != chosen.end()) {
                short_tally += session.by_label[index_of(Label::short_press)];
                long_tally += session.by_label[index_of(Label::long_press)];
            }
        }
        QCOMPARE(histogram.tallies[index_of(Label::short_press)], short_tally);
        QCOMPARE(histogram.tallies[index_of(Label::long_press)], long_tally);
    }
    // Three ways to have nothing to draw. None is an error: the result is ok, with zero bins, so
    // its counts must not be indexed.
    void no_presses_no_bins_data() {
        QTest::addColumn<std::vector<qint64>>("chosen");
        QTest::newRow("nothing chosen") << std::vector<qint64>{};
        QTest::newRow("a session without presses") << std::vector<qint64>{3};
        QTest::newRow("a session not in the record") << std::vector<qint64>{99};
    }
    void no_presses_no_bins() {
        QFETCH(std::vector<qint64>, chosen);
        const auto fetched = fetch_error_histogram(record->database(), chosen);
        QVERIFY(fetched.ok());
        QCOMPARE(fetched.value.bin_count, 0);
        for (const LabelErrors& errors : fetched.value.labels) {
            QCOMPARE(errors.presses, qint64(0));
            QVERIFY(errors.counts.empty());
        }
    }

    void the_list_knows_its_newest_press() {
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("practice.sqlite"));
        write_small_record(path);
        const RecordConnection reader(path);
        const auto fetched = fetch_sessions(reader.database());
        QVERIFY(fetched.ok());
        // The record holds seven presses but the newest has id 8: the ids have a gap, and
        // last_press_id must not be used as a count.
        QCOMPARE(fetched.value.last_press_id, qint64(8));
    }

    // The added press has the highest id in both rows, but in the first it belongs to the lowest
    // session. Presses in id order are then no longer grouped by session, and the tallies must not
    // depend on that.
    void the_list_counts_every_press_up_to_its_newest_data() {
        QTest::addColumn<qint64>("session_id");
        QTest::addColumn<qint64>("presses"); // the session's, with the newest
        QTest::newRow("newest press in the oldest session") << qint64(1) << qint64(5);
        QTest::newRow("newest press in the newest session") << qint64(4) << qint64(2);
    }
    void the_list_counts_every_press_up_to_its_newest() {
        QFETCH(qint64, session_id);
        QFETCH(qint64, presses);
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("practice.sqlite"));
        write_small_record(path);
        // Written before the reader opens the file, so the list has to include it.
        QVERIFY(add_newest_press(path, session_id));
        const RecordConnection reader(path);
        const auto fetched = fetch_sessions(reader.database());
        QVERIFY2(fetched.ok(), qPrintable(fetched.error));
        QCOMPARE(fetched.value.last_press_id, qint64(9));
        QCOMPARE(fetched.value.sessions.size(), std::size_t(4));
        for (const SessionSummary& session : fetched.value.sessions) {
            // A session can be listed before its figures are read; here they must already be
            // filled in.
            QVERIFY(session.tallied);
            const QString of_session = QStringLiteral("session_id = %1").arg(session.id);
            // The expected count comes from a plain COUNT over the table, not from another of the
            // tallying queries.
            QCOMPARE(session.total.presses, presses_where(reader.database(), of_session));
            QCOMPARE(session.total.right,
                     presses_where(reader.database(), of_session + " AND judged_right = 1"));
            // The names are the ones stored in the pointer column, compared as text in the
            // condition below.
            for (const auto& [pointer, name] : {std::pair{Pointer::mouse, "mouse"},
                                                {Pointer::touch, "touch"},
                                                {Pointer::pen, "pen"}}) {
                QCOMPARE(session.by_pointer[index_of(pointer)].presses,
                         presses_where(reader.database(),
                                       of_session + QStringLiteral(" AND pointer = '%1'")
                                                        .arg(QLatin1StringView(name))));
            }
            for (const auto& [label, name] :
                 {std::pair{Label::short_press, "short"}, {Label::long_press, "long"}}) {
                QCOMPARE(session.by_label[index_of(label)].presses,
                         presses_where(
                             reader.database(),
                             of_session +
                                 QStringLiteral(" AND label = '%1'").arg(QLatin1StringView(name))));
            }
        }
        // The newest press counts with the session it belongs to.
        const SessionSummary& chosen = fetched.value.sessions[std::size_t(session_id - 1)];
        // Confirms that id n stands at position n - 1 before the count at that position is trusted
        // to be the chosen session's.
        QCOMPARE(chosen.id, session_id);
        QCOMPARE(chosen.total.presses, presses);
    }

    // The result is looked up by session id, not by position in the chosen list.
    void each_sessions_spread_is_read_apart() {
        const std::vector<qint64> chosen{1, 2, 3};
        const auto fetched = fetch_spreads(record->database(), chosen);
        QVERIFY(fetched.ok());
        // Three entries show that session 3 has one of its own. The lookup further down could not
        // tell, because an absent key would also read as zero presses.
        QCOMPARE(fetched.value.size(), 3);
        const LabelSpread first_short = fetched.value[1][index_of(Label::short_press)];
        QCOMPARE(
            QList<qint64>({first_short.presses, first_short.min_error_ms, first_short.max_error_ms,
                           first_short.min_tolerance_ms, first_short.max_tolerance_ms}),
            QList<qint64>({2, -255, 50, 200, 200}));
        const LabelSpread second_long = fetched.value[2][index_of(Label::long_press)];
        QCOMPARE(
            QList<qint64>({second_long.presses, second_long.min_error_ms, second_long.max_error_ms,
                           second_long.min_tolerance_ms, second_long.max_tolerance_ms}),
            QList<qint64>({1, 100, 100, 100, 100}));
        // A session without presses has its entry, empty, so it is not read again.
        QCOMPARE(fetched.value[3][index_of(Label::short_press)].presses, qint64(0));

        // Adding a spread widens the limits: -200 lies inside -255 to 50 and changes neither end,
        // while the tolerance of 100 lowers the minimum from 200. An empty spread must be passed
        // over, or its unset limits would enter the minimum and maximum.
        LabelSpread both = first_short;
        both.add(fetched.value[2][index_of(Label::short_press)]);
        both.add(LabelSpread{}); // no presses: no change
        QCOMPARE(QList<qint64>({both.presses, both.min_error_ms, both.max_error_ms,
                                both.min_tolerance_ms, both.max_tolerance_ms}),
                 QList<qint64>({3, -255, 50, 100, 200}));
    }

    void presses_after_the_list_wait_for_the_next() {
        // Up to press 4: session 2's two presses came later.
        const std::vector<qint64> chosen{1, 2};
        // The last argument is the highest press id to count. It keeps a histogram in step with a
        // session list that was read earlier, even if presses have been added since.
        const auto fetched = fetch_error_histogram(record->database(), chosen, 4);
        QVERIFY(fetched.ok());
        const ErrorHistogram& histogram = fetched.value;
        // Session 1 alone still spans -255 to +200, so the bins are the same as for both sessions
        // and the indexes below mean the same errors.
        QCOMPARE(histogram.low_ms, qint64(-260));
        QCOMPARE(histogram.labels[index_of(Label::short_press)].presses, qint64(2));
        QCOMPARE(histogram.labels[index_of(Label::short_press)].counts[0], qint64(1));
        QCOMPARE(histogram.labels[index_of(Label::short_press)].counts[6], qint64(0)); // -200
        QCOMPARE(histogram.labels[index_of(Label::short_press)].counts[31], qint64(1));
        // Session 2's tolerance of 100 would show here if its presses had been let in.
        QCOMPARE(histogram.labels[index_of(Label::long_press)].max_tolerance_ms, qint64(200));
        QCOMPARE(histogram.labels[index_of(Label::long_press)].min_tolerance_ms, qint64(200));
    }

    // Names are matched letter by letter: a capital or a trailing space makes them unknown. Each
    // pointer name must also be unknown as a label, and the other way round.
    void record_names_are_exact_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pointer"); // -1: none
        QTest::addColumn<int>("label");
        QTest::newRow("mouse") << "mouse" << int(Pointer::mouse) << -1;
        QTest::newRow("touch") << "touch" << int(Pointer::touch) << -1;
        QTest::newRow("pen") << "pen" << int(Pointer::pen) << -1;
        QTest::newRow("short") << "short" << -1 << int(Label::short_press);
        QTest::newRow("long") << "long" << -1 << int(Label::long_press);
        QTest::newRow("capitalised") << "Mouse" << -1 << -1;
        QTest::newRow("spaced") << "long " << -1 << -1;
    }
    void record_names_are_exact() {
        QFETCH(QString, name);
        QFETCH(int, pointer);
        QFETCH(int, label);
        const auto found_pointer = pointer_from_name(name);
        // An unknown name gives an empty result, turned into -1 here so that it can be compared
        // with the table's int.
        QCOMPARE(found_pointer ? int(*found_pointer) : -1, pointer);
        const auto found_label = label_from_name(name);
        QCOMPARE(found_label ? int(*found_label) : -1, label);
    }
};

// Runs the tests under a QCoreApplication, without a display. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProgressQueries)
#include "test_progress_queries.moc"
