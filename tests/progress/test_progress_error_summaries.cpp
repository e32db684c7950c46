// SPDX-License-Identifier: GPL-3.0-or-later
// The hold-error histogram merged from per-session summaries must be the one SQL bins, field for
// field: on the small record added up by hand, on a record made to need every bin width, and on
// a generated year of practice.
#include "progress/core/error_summaries.h"
#include "progress/core/record_file.h"
#include "progress/core/record_reader.h"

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

enum Fixture { small_fixture, widths_fixture, generated_fixture, fixture_count };

// Sessions of the widths record, each spreading (errors and tolerance band) so that alone it
// needs the bin width named; then one of long presses alone, and one with no presses.
struct WidthSession {
    qint64 bin_ms;
    int low_error_ms, high_error_ms, tolerance_ms;
};
// The bands reach from -tolerance to +tolerance, within the errors here.
constexpr std::array<WidthSession, 6> width_sessions{{
    {1, -20, 25, 15},          // 46 bins of 1 ms
    {2, -70, 40, 30},          // 111 of 1 ms would be too many; 56 of 2
    {5, -150, 100, 60},        // 126 of 2; 51 of 5
    {10, -400, 180, 150},      // 117 of 5; 59 of 10
    {50, -2100, 800, 100},     // 146 of 20; 59 of 50
    {1000, -4000, 30000, 200}, // 69 of 500; 35 of 1000
}};
constexpr int width_presses_per_session = 120;
constexpr int long_only_presses = 40;
constexpr qint64 long_only_session = qint64(width_sessions.size()) + 1;
constexpr qint64 pressless_session = long_only_session + 1;
constexpr std::uint32_t widths_seed = 7;

constexpr int generated_sessions = 60;
constexpr qint64 generated_presses = 12000;
constexpr std::uint32_t generated_seed = 42;
constexpr std::uint32_t subset_seed = 1234;
constexpr int threshold_ms = 850;

// Presses scattered over each session's range, both labels and every pointer, judged either way.
void write_widths_record(const QString& path) {
    std::mt19937 random(widths_seed);
    FixtureRecord record(path);
    record.begin();
    record.add_player(QStringLiteral("P"), QStringLiteral("2026-01-01T00:00:00.000Z"));
    const auto add_session = [&record](int day) {
        SessionRow row;
        row.started_utc = QStringLiteral("2026-01-%1T09:00:00.000Z").arg(day, 2, 10, QChar(u'0'));
        return record.add_session(row);
    };
    const auto add_press = [&](qint64 session, bool is_long, int error_ms, int tolerance_ms) {
        PressRow press;
        press.session_id = session;
        press.pressed_utc = QStringLiteral("2026-01-01T09:00:01.000Z");
        press.label = is_long ? QStringLiteral("long") : QStringLiteral("short");
        press.threshold_ms = threshold_ms;
        press.tolerance_ms = tolerance_ms;
        press.hold_ms = threshold_ms + error_ms;
        press.judged_right = random() % 2 == 0;
        press.pointer = std::array{QStringLiteral("mouse"), QStringLiteral("touch"),
                                   QStringLiteral("pen")}[random() % 3];
        press.reaction_ms = int(random() % 2000);
        record.add_press(press);
    };
    int day = 1;
    for (const WidthSession& session : width_sessions) {
        const qint64 id = add_session(day++);
        // The ends first, so the spread is exactly the one named, and the widest band too.
        add_press(id, false, session.low_error_ms, session.tolerance_ms);
        add_press(id, true, session.high_error_ms, session.tolerance_ms);
        std::uniform_int_distribution<int> error(session.low_error_ms, session.high_error_ms);
        std::uniform_int_distribution<int> tolerance(session.tolerance_ms / 2,
                                                     session.tolerance_ms);
        for (int p = 2; p < width_presses_per_session; ++p)
            add_press(id, random() % 2 == 0, error(random), tolerance(random));
    }
    const qint64 long_only = add_session(day++);
    std::uniform_int_distribution<int> error(-250, 250);
    for (int p = 0; p < long_only_presses; ++p)
        add_press(long_only, true, error(random), 200);
    add_session(day);
    record.commit();
}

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
        paths = {path_of("small.sqlite"), path_of("widths.sqlite"), path_of("generated.sqlite")};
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
            QCOMPARE(read.value.size(), qsizetype(ids.size()));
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
    void merged_summaries_bin_as_sql_does() {
        QFETCH(int, fixture);
        QFETCH(std::vector<qint64>, chosen);
        QFETCH(qint64, bin_ms);
        const auto sql = fetch_error_histogram(records[fixture]->database(), chosen);
        QVERIFY2(sql.ok(), qPrintable(sql.error));
        if (bin_ms != 0)
            QCOMPARE(sql.value.bin_ms, bin_ms);
        std::vector<const SessionErrorSummary*> kept;
        for (const qint64 id : chosen) {
            const auto found = summaries[fixture].constFind(id);
            QVERIFY(found != summaries[fixture].cend());
            kept.push_back(&*found);
        }
        const ErrorHistogram merged = merge_error_summaries(kept);
        QVERIFY2(merged == sql.value, qPrintable(QStringLiteral("\nmerged %1\nSQL    %2")
                                                     .arg(describe(merged), describe(sql.value))));
    }

    // The small record by hand: session 1's short presses made -255 (right, 400 ms to react) and
    // +50 (wrong, 600 ms); its long ones +150 (mouse) and -50 (touch).
    void a_summary_counts_each_error_once() {
        const SessionErrorSummary& first = summaries[small_fixture][1];
        const LabelErrorSummary& short_presses = first[index_of(Label::short_press)];
        QCOMPARE(short_presses.counts, (std::vector<ErrorCount>{{-255, 1}, {50, 1}}));
        QCOMPARE(short_presses.tally, (Tally{2, 1, -205, 255 * 255 + 50 * 50, 1000}));
        QCOMPARE(short_presses.spread.min_tolerance_ms, qint64(200));
        const LabelErrorSummary& long_presses = first[index_of(Label::long_press)];
        QCOMPARE(long_presses.counts, (std::vector<ErrorCount>{{-50, 1}, {150, 1}}));
        QCOMPARE(long_presses.spread.presses, qint64(2));
        const SessionErrorSummary& fourth = summaries[small_fixture][4];
        QCOMPARE(fourth[index_of(Label::short_press)].counts, (std::vector<ErrorCount>{{0, 1}}));
        QVERIFY(fourth[index_of(Label::long_press)].counts.empty());
        QVERIFY(summaries[small_fixture][3][index_of(Label::short_press)].counts.empty());
        QVERIFY(summary_bytes(summaries[small_fixture]) >= 5 * sizeof(ErrorCount));
    }

    // Presses of one error made with several pointers, judged either way, come back from SQL as
    // several rows: they are one count.
    void rows_of_one_error_are_one_count() {
        const ErrorSummaries& widths = summaries[widths_fixture];
        for (auto session = widths.cbegin(); session != widths.cend(); ++session) {
            for (const LabelErrorSummary& label : session.value()) {
                qint64 presses = 0;
                for (std::size_t i = 0; i < label.counts.size(); ++i) {
                    QVERIFY(i == 0 || label.counts[i - 1].error_ms < label.counts[i].error_ms);
                    presses += label.counts[i].presses;
                }
                QCOMPARE(presses, label.spread.presses);
                QCOMPARE(label.tally.presses, label.spread.presses);
            }
        }
        // 120 presses over 46 errors: some share one.
        const SessionErrorSummary first = widths.value(1);
        const LabelErrorSummary& narrow = first[index_of(Label::short_press)];
        QVERIFY(qint64(narrow.counts.size()) < narrow.spread.presses);
    }

    void presses_after_the_list_are_left_out() {
        const QSqlDatabase db = records[small_fixture]->database();
        const std::vector<qint64> chosen{1, 2};
        const auto read = fetch_error_summaries(db, chosen, 4);
        QVERIFY2(read.ok(), qPrintable(read.error));
        std::vector<const SessionErrorSummary*> kept{&*read.value.constFind(1),
                                                     &*read.value.constFind(2)};
        const auto sql = fetch_error_histogram(db, chosen, 4);
        QCOMPARE(merge_error_summaries(kept), sql.value);
        QCOMPARE(read.value[2][index_of(Label::short_press)].spread.presses, qint64(0));
    }

    // An error past 32 bits cannot be kept in a summary: that session is left to SQL.
    void an_error_past_32_bits_is_left_to_sql() {
        const QString path = path_of("wide.sqlite");
        {
            FixtureRecord record(path);
            record.add_player(QStringLiteral("P"), QStringLiteral("2026-01-01T00:00:00.000Z"));
            for (int s = 0; s < 2; ++s) {
                SessionRow session;
                session.started_utc = QStringLiteral("2026-01-01T09:00:00.000Z");
                PressRow press;
                press.session_id = record.add_session(session);
                press.pressed_utc = QStringLiteral("2026-01-01T09:00:01.000Z");
                press.hold_ms = 900;
                record.add_press(press);
            }
            QVERIFY(
                run_sql(record.database(),
                        QStringLiteral("UPDATE presses SET error_ms = 5000000000 WHERE id = 2")));
        }
        const RecordConnection record(path);
        const std::vector<qint64> both{1, 2};
        const auto read = fetch_error_summaries(record.database(), both);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY(read.value.contains(1));
        QVERIFY(!read.value.contains(2));
    }

    // The reader bins a choice from the summaries once they are read, and Reload reads them anew
    // with the presses recorded since.
    void the_reader_merges_and_reload_refreshes() {
        const QString path = path_of("growing.sqlite");
        FixtureRecord record(path);
        record.add_player(QStringLiteral("P"), QStringLiteral("2026-01-01T00:00:00.000Z"));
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
            QSignalSpy bands(&reader, &RecordReader::bands_read);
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
