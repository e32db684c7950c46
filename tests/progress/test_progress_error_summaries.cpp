// SPDX-License-Identifier: GPL-3.0-or-later
// The hold-error histogram merged from per-session summaries must be the one SQL bins, field for
// field: on the small record added up by hand, on a record made to need every bin width, and on
// a generated year of practice.
#include "progress/core/error_summaries.h"
#include "progress/core/record_file.h"
#include "progress/core/record_reader.h"
#include "progress/core/report_data.h"
#include "progress/core/session_filter.h"

#include "error_records.h"
#include "read_kit.h"
#include "record_fixture.h"
#include "record_generator.h"
#include "small_record.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <random>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

enum Fixture { small_fixture, widths_fixture, generated_fixture, wide_fixture, fixture_count };

constexpr int generated_sessions = 60;
constexpr qint64 generated_presses = 12000;
constexpr std::uint32_t generated_seed = 42;
constexpr std::uint32_t subset_seed = 1234;
constexpr int threshold_ms = 850;
using pointer_choice = std::array<bool, pointer_count>;

std::vector<qint64> ids_from(qint64 first, qint64 last) {
    std::vector<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

QString describe(const ErrorHistogram& histogram) {
    QString text = QStringLiteral("low %1 bin %2 count %3")
                       .arg(histogram.low_ms)
                       .arg(histogram.bin_ms)
                       .arg(histogram.bin_count);
    for (const Label label : all_labels) {
        const LabelErrors& errors = histogram.labels[index_of(label)];
        const Tally& tally = histogram.tallies[index_of(label)];
        text += QStringLiteral("; presses %1 errors %2..%3 bands %4..%5 tally %6/%7/%8/%9/%10 [")
                    .arg(errors.presses)
                    .arg(errors.min_error_ms)
                    .arg(errors.max_error_ms)
                    .arg(errors.min_tolerance_ms)
                    .arg(errors.max_tolerance_ms)
                    .arg(tally.presses)
                    .arg(tally.right)
                    .arg(tally.error_sum_ms)
                    .arg(tally.error_square_sum_ms2)
                    .arg(tally.reaction_sum_ms);
        for (const qint64 count : errors.counts)
            text += QString::number(count) + u' ';
        text += u']';
    }
    return text;
}

} // namespace

class TestProgressErrorSummaries : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::array<QString, fixture_count> paths;
    std::array<std::unique_ptr<RecordConnection>, fixture_count> records;
    // Every listed session's summary, read at once as the window's reader reads them.
    std::array<ErrorSummaries, fixture_count> summaries;

    QString path_of(const char* name) const { return dir.filePath(QLatin1StringView(name)); }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        paths = {path_of("small.sqlite"), path_of("widths.sqlite"), path_of("generated.sqlite"),
                 path_of("wide.sqlite")};
        write_wide_record(paths[wide_fixture]);
        write_small_record(paths[small_fixture]);
        write_widths_record(paths[widths_fixture]);
        generate_record(paths[generated_fixture], generated_sessions, generated_presses,
                        generated_seed);
        for (int fixture = 0; fixture < fixture_count; ++fixture) {
            records[fixture] = std::make_unique<RecordConnection>(paths[fixture]);
            QVERIFY(records[fixture]->usable());
            const auto list = fetch_session_list(records[fixture]->database());
            QVERIFY2(list.ok(), qPrintable(list.error));
            std::vector<qint64> ids;
            for (const SessionSummary& session : list.value.sessions)
                ids.push_back(session.id);
            auto read = fetch_error_summaries(records[fixture]->database(), ids);
            QVERIFY2(read.ok(), qPrintable(read.error));
            // All but the session whose error squares past 64 bits.
            QCOMPARE(read.value.size(), qsizetype(ids.size() - (fixture == wide_fixture ? 1 : 0)));
            summaries[fixture] = std::move(read.value);
        }
    }
    void cleanupTestCase() {
        for (auto& record : records)
            record.reset();
    }

    void merged_summaries_bin_as_sql_does_data() {
        QTest::addColumn<int>("fixture");
        QTest::addColumn<std::vector<qint64>>("chosen");
        QTest::addColumn<qint64>("bin_ms"); // 0: not named, as for a random choice
        QTest::newRow("small: one") << int(small_fixture) << std::vector<qint64>{1} << qint64(10);
        // One press at the threshold, and a band from -300 to 300: 61 bins of 10 ms, 31 of 20.
        QTest::newRow("small: short presses alone")
            << int(small_fixture) << std::vector<qint64>{4} << qint64(20);
        QTest::newRow("small: no presses")
            << int(small_fixture) << std::vector<qint64>{3} << qint64(0);
        QTest::newRow("small: all") << int(small_fixture) << ids_from(1, 4) << qint64(20);
        QTest::newRow("small: none") << int(small_fixture) << std::vector<qint64>{} << qint64(0);
        for (std::size_t s = 0; s < width_sessions.size(); ++s) {
            const qint64 bin = width_sessions[s].bin_ms;
            QTest::addRow("widths: %lld ms alone", static_cast<long long>(bin))
                << int(widths_fixture) << std::vector<qint64>{qint64(s) + 1} << bin;
        }
        QTest::newRow("widths: 1 and 2 ms together need 2")
            << int(widths_fixture) << std::vector<qint64>{1, 2} << qint64(2);
        // Fine bins of 2 ms would straddle the edges of bins of 5.
        QTest::newRow("widths: 2 and 5 ms together need 5")
            << int(widths_fixture) << std::vector<qint64>{2, 3} << qint64(5);
        QTest::newRow("widths: long presses alone")
            << int(widths_fixture) << std::vector<qint64>{long_only_session} << qint64(10);
        QTest::newRow("widths: long presses alone and none")
            << int(widths_fixture) << std::vector<qint64>{long_only_session, pressless_session}
            << qint64(10);
        QTest::newRow("widths: no presses")
            << int(widths_fixture) << std::vector<qint64>{pressless_session} << qint64(0);
        QTest::newRow("widths: all")
            << int(widths_fixture) << ids_from(1, pressless_session) << qint64(1000);
        QTest::newRow("generated: one")
            << int(generated_fixture) << std::vector<qint64>{17} << qint64(0);
        QTest::newRow("generated: all")
            << int(generated_fixture) << ids_from(1, generated_sessions) << qint64(0);
        QTest::newRow("wide: an error past 32 bits beside none")
            << int(wide_fixture) << std::vector<qint64>{1} << qint64(0);
        std::mt19937 random(subset_seed);
        for (const std::size_t size : {2, 5, 13, 40}) {
            std::vector<qint64> chosen = ids_from(1, generated_sessions);
            std::shuffle(chosen.begin(), chosen.end(), random);
            chosen.resize(size);
            std::sort(chosen.begin(), chosen.end());
            QTest::addRow("generated: %zu at random", size)
                << int(generated_fixture) << chosen << qint64(0);
        }
    }
    // For every pointer, each alone and two together: a pointer left out leaves its presses
    // out of the bins, the spreads and the sums, as SQL leaves them out.
    void merged_summaries_bin_as_sql_does() {
        QFETCH(int, fixture);
        QFETCH(std::vector<qint64>, chosen);
        QFETCH(qint64, bin_ms);
        for (const auto& pointers :
             {pointer_choice{true, true, true}, pointer_choice{true, false, false},
              pointer_choice{false, true, false}, pointer_choice{false, false, true},
              pointer_choice{true, false, true}}) {
            SessionFilter filter;
            filter.choice.pointers = pointers;
            const auto sql =
                fetch_error_histogram(records[fixture]->database(), chosen, every_press, filter);
            QVERIFY2(sql.ok(), qPrintable(sql.error));
            if (bin_ms != 0 && filter.choice.every_pointer())
                QCOMPARE(sql.value.bin_ms, bin_ms);
            std::vector<const SessionErrorSummary*> kept;
            for (const qint64 id : chosen) {
                const auto found = summaries[fixture].constFind(id);
                QVERIFY(found != summaries[fixture].cend());
                add_chosen(*found, filter.choice, kept);
            }
            const ErrorHistogram merged = merge_error_summaries(kept);
            QVERIFY2(merged == sql.value,
                     qPrintable(QStringLiteral("\npointers %1%2%3\nmerged %4\nSQL    %5")
                                    .arg(int(pointers[0]))
                                    .arg(int(pointers[1]))
                                    .arg(int(pointers[2]))
                                    .arg(describe(merged), describe(sql.value))));
        }
    }

    void fine_bins_nest_in_every_wider_bin_data() {
        QTest::addColumn<qint64>("bin_ms");
        QTest::addColumn<qint64>("fine_ms");
        QTest::newRow("1") << qint64(1) << qint64(1);
        QTest::newRow("2: 5 is no multiple of 2") << qint64(2) << qint64(1);
        QTest::newRow("5") << qint64(5) << qint64(5);
        QTest::newRow("10") << qint64(10) << qint64(10);
        QTest::newRow("20: nor 50 of 20") << qint64(20) << qint64(10);
        QTest::newRow("50") << qint64(50) << qint64(50);
        QTest::newRow("2000") << qint64(2000) << qint64(1000);
        QTest::newRow("5000000") << qint64(5000000) << qint64(5000000);
    }
    void fine_bins_nest_in_every_wider_bin() {
        QFETCH(qint64, bin_ms);
        QFETCH(qint64, fine_ms);
        QCOMPARE(fine_bin_ms(bin_ms), fine_ms);
        // Every width histogram_bin_ms chooses from this one up, over ranges ever wider.
        for (qint64 range_ms = 0; range_ms < bin_ms * 1000; range_ms = range_ms * 2 + 1) {
            const qint64 wider = histogram_bin_ms(-range_ms, range_ms);
            if (wider >= bin_ms)
                QCOMPARE(wider % fine_ms, qint64(0));
        }
    }

    // The small record by hand: session 1's short presses made -255 (right, 400 ms to react) and
    // +50 (wrong, 600 ms), its long ones +150 and -50; its band of 200 ms asks for bins of 10.
    // Each pointer's presses have bins of their own: its long presses are the mouse's +150 and
    // the touch screen's -50, apart.
    void a_summary_counts_in_fine_bins() {
        const SessionDigest session = summaries[small_fixture].value(1);
        const SessionErrorSummary& first = session.errors[index_of(Pointer::mouse)];
        QCOMPARE(first.fine_ms, qint64(10));
        const LabelErrorSummary& short_presses = first.labels[index_of(Label::short_press)];
        QCOMPARE(short_presses.low_ms, qint64(-260));
        std::vector<quint32> expected(32, 0); // from -260 to 59
        expected.front() = 1;
        expected.back() = 1;
        QCOMPARE(short_presses.counts, expected);
        QCOMPARE(short_presses.tally, (Tally{2, 1, -205, 255 * 255 + 50 * 50, 1000}));
        QCOMPARE(short_presses.spread.min_tolerance_ms, qint64(200));
        const LabelErrorSummary& long_presses = first.labels[index_of(Label::long_press)];
        QCOMPARE(long_presses.low_ms, qint64(150));
        QCOMPARE(long_presses.counts, std::vector<quint32>{1});
        const SessionErrorSummary& touch = session.errors[index_of(Pointer::touch)];
        QCOMPARE(touch.fine_ms, qint64(10));
        QVERIFY(touch.labels[index_of(Label::short_press)].counts.empty());
        QCOMPARE(touch.labels[index_of(Label::long_press)].low_ms, qint64(-50));
        QCOMPARE(touch.labels[index_of(Label::long_press)].counts, std::vector<quint32>{1});
        QCOMPARE(session.errors[index_of(Pointer::pen)].fine_ms, qint64(0));
        // One press at the threshold, a band of 300: bins of 20, fine bins of 10.
        const SessionErrorSummary fourth =
            summaries[small_fixture].value(4).errors[index_of(Pointer::touch)];
        QCOMPARE(fourth.fine_ms, qint64(10));
        QCOMPARE(fourth.labels[index_of(Label::short_press)].counts, std::vector<quint32>{1});
        QVERIFY(fourth.labels[index_of(Label::long_press)].counts.empty());
        for (const SessionErrorSummary& third : summaries[small_fixture].value(3).errors) {
            QCOMPARE(third.fine_ms, qint64(0));
            QVERIFY(third.labels[index_of(Label::short_press)].counts.empty());
        }
        QVERIFY(summary_bytes(summaries[small_fixture]) >= (32 + 1 + 1 + 1) * sizeof(quint32));
    }

    // Presses of one error made with several pointers, judged either way, come back from SQL as
    // several rows; each press is counted once, in the bin of its error.
    void every_press_is_counted_once() {
        const ErrorSummaries& widths = summaries[widths_fixture];
        for (auto session = widths.cbegin(); session != widths.cend(); ++session) {
            for (const SessionErrorSummary& of_pointer : session.value().errors) {
                for (const LabelErrorSummary& label : of_pointer.labels) {
                    qint64 presses = 0;
                    for (const quint32 count : label.counts)
                        presses += count;
                    QCOMPARE(presses, label.spread.presses);
                    QCOMPARE(label.tally.presses, label.spread.presses);
                    if (!label.counts.empty())
                        QCOMPARE(label.low_ms % of_pointer.fine_ms, qint64(0));
                }
            }
        }
    }

    // The press maps and the movement while held, added up from the summaries, are the report's
    // own, read in its one pass over the presses: for every pointer, each alone and two together.
    void merged_press_maps_are_the_reports() {
        const QSqlDatabase db = records[small_fixture]->database();
        for (const auto& pointers :
             {pointer_choice{true, true, true}, pointer_choice{true, false, false},
              pointer_choice{false, true, false}, pointer_choice{false, true, true}}) {
            ReportScope scope;
            scope.choice.pointers = pointers;
            const GatheredReport report = gather_report(db, scope, QTimeZone::utc());
            QCOMPARE(report.failure, ReportFailure::none);
            std::vector<std::pair<qint64, const SessionPresses*>> chosen;
            for (const qint64 id : ids_from(1, 4))
                chosen.emplace_back(id, &summaries[small_fixture].constFind(id)->presses);
            const HoldFigures merged = merge_pointer_presses(chosen, scope.choice);
            for (const Pointer pointer : all_pointers) {
                const std::size_t p = index_of(pointer);
                QCOMPARE(merged.maps[p], report.data.pointers[p].map);
                QCOMPARE(merged.stray[p], report.data.pointers[p].stray);
            }
            QCOMPARE(merged.sessions.size(), std::size_t(4));
        }
        // By hand: the mouse's presses a (3, -4), b (-7, 2) and c (0, 0), radius 40 px.
        std::vector<std::pair<qint64, const SessionPresses*>> first{
            {1, &summaries[small_fixture].constFind(1)->presses}};
        SessionChoice mouse;
        mouse.pointers = {true, false, false};
        const HoldFigures figures = merge_pointer_presses(first, mouse);
        const PressMap& map = figures.maps[index_of(Pointer::mouse)];
        QCOMPARE(map.presses, qint64(3));
        QCOMPARE(map.points, (std::vector<PressPoint>{{-7, 2, 1}, {0, 0, 1}, {3, -4, 1}}));
        QCOMPARE(*map.mean_offset(), QPointF(-4.0 / 120, -2.0 / 120));
        QCOMPARE(figures.maps[index_of(Pointer::touch)].presses, qint64(0));
        // Its long presses: c alone, which did not move.
        QCOMPARE(figures.sessions.front().long_stray.presses, qint64(1));
        QCOMPARE(figures.sessions.front().long_stray.max_px, 0.0);
    }

    // Presses begun past the map's reach are counted at its edge; their mean stays exact.
    void a_press_far_off_is_counted_at_the_edge() {
        QCOMPARE(cell_dx_px(cell_of(500, -3)), press_map_reach_px);
        QCOMPARE(cell_dy_px(cell_of(500, -3)), -3);
        QCOMPARE(cell_dx_px(cell_of(-500, -500)), -press_map_reach_px);
        QCOMPARE(cell_dy_px(cell_of(-500, -500)), -press_map_reach_px);
        QCOMPARE(cell_dx_px(cell_of(0, 0)), 0);
    }

    void presses_after_the_list_are_left_out() {
        const QSqlDatabase db = records[small_fixture]->database();
        const std::vector<qint64> chosen{1, 2};
        const auto read = fetch_error_summaries(db, chosen, 4);
        QVERIFY2(read.ok(), qPrintable(read.error));
        std::vector<const SessionErrorSummary*> kept;
        add_chosen(*read.value.constFind(1), SessionChoice{}, kept);
        add_chosen(*read.value.constFind(2), SessionChoice{}, kept);
        const auto sql = fetch_error_histogram(db, chosen, 4);
        QCOMPARE(merge_error_summaries(kept), sql.value);
        QCOMPARE(read.value.value(2)
                     .errors[index_of(Pointer::pen)]
                     .labels[index_of(Label::short_press)]
                     .spread.presses,
                 qint64(0));
    }

    void an_error_too_large_to_square_is_left_to_sql() {
        QVERIFY(summaries[wide_fixture].contains(1));
        QVERIFY(!summaries[wide_fixture].contains(2));
        RecordReader reader(paths[wide_fixture]);
        QSignalSpy bands(&reader, &RecordReader::summaries_read);
        reader.read_sessions();
        QVERIFY(bands.wait());
        Fetched<ErrorHistogram> histogram;
        connect(&reader, &RecordReader::histogram_read, this,
                [&histogram](const std::vector<qint64>&, const Fetched<ErrorHistogram>& read) {
                    histogram = read;
                });
        QSignalSpy read(&reader, &RecordReader::histogram_read);
        const std::vector<qint64> both{1, 2};
        reader.read_histogram(both);
        QVERIFY(read.wait());
        QVERIFY2(histogram.ok(), qPrintable(histogram.error));
        QCOMPARE(histogram.value.labels[index_of(Label::short_press)].max_error_ms, wide_error_ms);
        QCOMPARE(histogram.value,
                 fetch_error_histogram(records[wide_fixture]->database(), both).value);
    }

    // The reader bins a choice from the summaries once they are read, and Reload reads them anew
    // with the presses recorded since.
    void the_reader_merges_and_reload_refreshes() {
        const QString path = path_of("growing.sqlite");
        FixtureRecord record(path);
        SessionRow session;
        session.started_utc = QStringLiteral("2026-01-01T09:00:00.000Z");
        const qint64 first = record.add_session(session);
        const qint64 second = record.add_session(session);
        const auto add = [&record](qint64 id, int hold_ms) {
            PressRow press;
            press.session_id = id;
            press.pressed_utc = QStringLiteral("2026-01-01T09:00:01.000Z");
            press.hold_ms = hold_ms;
            press.label = hold_ms < threshold_ms ? QStringLiteral("short") : QStringLiteral("long");
            press.threshold_ms = threshold_ms;
            record.add_press(press);
        };
        add(first, 600);
        add(second, 1100);

        RecordReader reader(path);
        ErrorHistogram read;
        connect(&reader, &RecordReader::histogram_read, this,
                [&read](const std::vector<qint64>&, const Fetched<ErrorHistogram>& histogram) {
                    read = histogram.value;
                });
        const std::vector<qint64> both{first, second};
        const auto read_after = [&](qint64 last_press_id) {
            QSignalSpy bands(&reader, &RecordReader::summaries_read);
            reader.read_sessions();
            QVERIFY(bands.wait());
            QSignalSpy histogram(&reader, &RecordReader::histogram_read);
            reader.read_histogram(both);
            QVERIFY(histogram.wait());
            const RecordConnection looked(path);
            QCOMPARE(read, fetch_error_histogram(looked.database(), both, last_press_id).value);
        };
        read_after(2);
        QCOMPARE(read.tallies[index_of(Label::long_press)].presses, qint64(1));
        add(second, 4000); // recorded after the list was read: waits for Reload
        add(first, 100);
        QSignalSpy histogram(&reader, &RecordReader::histogram_read);
        reader.read_histogram(both);
        QVERIFY(histogram.wait());
        QCOMPARE(read.tallies[index_of(Label::long_press)].presses, qint64(1));
        read_after(4);
        QCOMPARE(read.tallies[index_of(Label::long_press)].presses, qint64(2));
        QCOMPARE(read.labels[index_of(Label::long_press)].max_error_ms,
                 qint64(4000 - threshold_ms));
    }
};

QTEST_GUILESS_MAIN(TestProgressErrorSummaries)
#include "test_progress_error_summaries.moc"
