// SPDX-License-Identifier: GPL-3.0-or-later
// The report's figures, read from real records: the small record (small_record.h) added up by
// hand, the histogram against the window's own, the rolling 7 days and the sessions' bests.
#include "progress/core/paper_size.h"
#include "progress/core/queries.h"
#include "progress/core/record_file.h"
#include "progress/core/report_data.h"
#include "progress/core/report_texts.h"

#include "record_fixture.h"
#include "small_record.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

Q_DECLARE_METATYPE(SessionChoice)
Q_DECLARE_METATYPE(Paper)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

// The "%1", "%2" a text holds, in order of number.
QList<int> placeholders(const QString& text) {
    QList<int> found;
    for (int n = 1; n <= 9; ++n) {
        if (text.contains(QStringLiteral("%%1").arg(n)))
            found << n;
    }
    return found;
}

QTimeZone fixed_zone(int hours) {
    return QTimeZone(hours * 3600);
}

SessionChoice days(const char* from, const char* to) {
    SessionChoice choice;
    if (from != nullptr)
        choice.from = QDate::fromString(QLatin1StringView(from), Qt::ISODate);
    if (to != nullptr)
        choice.to = QDate::fromString(QLatin1StringView(to), Qt::ISODate);
    return choice;
}

SessionChoice only_pointers(bool mouse, bool touch, bool pen) {
    SessionChoice choice;
    choice.pointers = {mouse, touch, pen};
    return choice;
}

SessionChoice only_difficulties(const QStringList& names) {
    SessionChoice choice;
    choice.difficulties = names;
    return choice;
}

std::vector<qint64> ids_of(const ReportData& data) {
    std::vector<qint64> ids;
    for (const ReportSession& session : data.sessions)
        ids.push_back(session.id);
    return ids;
}

// A session of `presses` presses of one kind by mouse, the first `right` of them right, each
// error alternating +/- `swing` ms around `centre` ms.
void add_practice(FixtureRecord& record, const char* started, const char* label, int presses,
                  int right, int centre, int swing) {
    SessionRow session;
    session.started_utc = QLatin1StringView(started);
    const qint64 id = record.add_session(session);
    for (int i = 0; i < presses; ++i) {
        PressRow press;
        press.session_id = id;
        press.pressed_utc = QLatin1StringView(started);
        press.label = QLatin1StringView(label);
        press.hold_ms = press.threshold_ms + centre + (i % 2 == 0 ? swing : -swing);
        press.judged_right = i < right;
        record.add_press(press);
    }
}

} // namespace

class TestProgressReportData : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString small_path;
    std::unique_ptr<RecordConnection> small;

    GatheredReport gather(const ReportScope& scope, const QTimeZone& zone = fixed_zone(0)) {
        return gather_report(small->database(), scope, zone);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        small_path = dir.filePath(QStringLiteral("small.sqlite"));
        write_small_record(small_path);
        small = std::make_unique<RecordConnection>(small_path);
        QVERIFY(small->usable());
    }

    void chooses_player_days_difficulties_and_pointers_data() {
        QTest::addColumn<std::optional<QString>>("player");
        QTest::addColumn<SessionChoice>("choice");
        QTest::addColumn<int>("zone_hours");
        QTest::addColumn<std::vector<qint64>>("sessions");
        // short presses and right, long presses and right
        QTest::addColumn<QList<qint64>>("figures");
        QTest::addColumn<QString>("kept_name");

        const std::optional<QString> everyone;
        const std::optional<QString> ana = QStringLiteral("Ana \"Quick\", Jr.");
        const QString ana_kept = *ana;
        QTest::newRow("every player")
            << everyone << SessionChoice{} << 0 << std::vector<qint64>{1, 2, 3, 4}
            << QList<qint64>{4, 2, 3, 2} << QString();
        QTest::newRow("one player") << ana << SessionChoice{} << 0 << std::vector<qint64>{1, 3}
                                    << QList<qint64>{2, 1, 2, 1} << ana_kept;
        QTest::newRow("name in other case, spaces around")
            << std::optional<QString>(QStringLiteral("  ANA \"QUICK\", JR.  ")) << SessionChoice{}
            << 0 << std::vector<qint64>{1, 3} << QList<qint64>{2, 1, 2, 1} << ana_kept;
        QTest::newRow("from a day on")
            << everyone << days("2026-03-02", nullptr) << 0 << std::vector<qint64>{3, 4}
            << QList<qint64>{1, 0, 0, 0} << QString();
        QTest::newRow("up to a day, UTC")
            << everyone << days(nullptr, "2026-03-01") << 0 << std::vector<qint64>{1, 2}
            << QList<qint64>{3, 2, 3, 2} << QString();
        // 22:30 UTC is 00:30 the next day two hours east: that session is the 2nd's there.
        QTest::newRow("up to a day, two hours east")
            << everyone << days(nullptr, "2026-03-01") << 2 << std::vector<qint64>{1}
            << QList<qint64>{2, 1, 2, 1} << QString();
        QTest::newRow("one day, both ends")
            << everyone << days("2026-03-02", "2026-03-02") << 0 << std::vector<qint64>{3}
            << QList<qint64>{0, 0, 0, 0} << QString();
        QTest::newRow("hard only")
            << everyone << only_difficulties({QStringLiteral("hard")}) << 0
            << std::vector<qint64>{2} << QList<qint64>{1, 1, 1, 1} << QString();
        QTest::newRow("easy and normal")
            << everyone << only_difficulties({QStringLiteral("easy"), QStringLiteral("normal")})
            << 0 << std::vector<qint64>{1, 3, 4} << QList<qint64>{3, 1, 2, 1} << QString();
        // Sessions stay listed; only the chosen pointers' presses count.
        QTest::newRow("touch and pen")
            << everyone << only_pointers(false, true, true) << 0 << std::vector<qint64>{1, 2, 3, 4}
            << QList<qint64>{2, 1, 2, 1} << QString();
        QTest::newRow("mouse, one player")
            << ana << only_pointers(true, false, false) << 0 << std::vector<qint64>{1, 3}
            << QList<qint64>{2, 1, 1, 1} << ana_kept;
        QTest::newRow("no pointer")
            << everyone << only_pointers(false, false, false) << 0
            << std::vector<qint64>{1, 2, 3, 4} << QList<qint64>{0, 0, 0, 0} << QString();
    }

    void chooses_player_days_difficulties_and_pointers() {
        QFETCH(std::optional<QString>, player);
        QFETCH(SessionChoice, choice);
        QFETCH(int, zone_hours);
        QFETCH(std::vector<qint64>, sessions);
        QFETCH(QList<qint64>, figures);
        QFETCH(QString, kept_name);

        const GatheredReport gathered =
            gather({player, choice, false, std::nullopt}, fixed_zone(zone_hours));
        QCOMPARE(gathered.failure, ReportFailure::none);
        const ReportData& data = gathered.data;
        QCOMPARE(ids_of(data), sessions);
        QCOMPARE(data.player_name, kept_name);
        QCOMPARE(data.every_player, !player.has_value());
        const QList<qint64> read{data.totals[0].presses, data.totals[0].right,
                                 data.totals[1].presses, data.totals[1].right};
        QCOMPARE(read, figures);
        // The histogram and the pointers hold the same presses as the totals.
        for (const Label label : all_labels) {
            qint64 binned = 0;
            for (const qint64 count : data.histogram.labels[index_of(label)].counts)
                binned += count;
            QCOMPARE(binned, data.totals[index_of(label)].presses);
            QCOMPARE(data.histogram.tallies[index_of(label)], data.totals[index_of(label)]);
            Tally by_pointers;
            for (const PointerFigures& pointer : data.pointers)
                by_pointers += pointer.by_label[index_of(label)];
            QCOMPARE(by_pointers, data.totals[index_of(label)]);
        }
        qint64 mapped = 0;
        for (const Pointer pointer : all_pointers) {
            QVERIFY(choice.takes(pointer) || !data.pointers[index_of(pointer)].used());
            mapped += data.pointers[index_of(pointer)].map.presses;
        }
        QCOMPARE(mapped, data.totals[0].presses + data.totals[1].presses);
    }

    // Both tables whole: no text left empty (a table one entry short would compile), and each
    // language's text fills in the same values.
    void report_texts_whole_in_both_languages() {
        for (std::size_t key = 0; key < report_text_count; ++key) {
            const QString english = english_report_texts[ReportText(key)];
            const QString chinese = chinese_report_texts[ReportText(key)];
            QVERIFY2(!english.isEmpty() && !chinese.isEmpty(), qPrintable(QString::number(key)));
            QCOMPARE(placeholders(chinese), placeholders(english));
        }
        QCOMPARE(english_report_texts[ReportText::cli_missing_name].arg(u"--player"),
                 QStringLiteral("halvoro-progress: --player needs a player's name"));
    }

    void paper_of_the_locale_data() {
        QTest::addColumn<QString>("lc_all");
        QTest::addColumn<QString>("lc_paper");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<Paper>("paper");
        QTest::newRow("United States") << QString() << QString() << "en_US.UTF-8" << Paper::letter;
        QTest::newRow("Britain") << QString() << QString() << "en_GB.UTF-8" << Paper::a4;
        QTest::newRow("Taiwan") << QString() << QString() << "zh_TW.UTF-8" << Paper::a4;
        QTest::newRow("Canada, French") << QString() << QString() << "fr_CA" << Paper::letter;
        QTest::newRow("the paper's own over the language") << QString() << "en_US.UTF-8"
                                                           << "de_DE.UTF-8" << Paper::letter;
        QTest::newRow("LC_ALL over the paper's own") << "de_DE.UTF-8"
                                                     << "en_US.UTF-8"
                                                     << "en_US.UTF-8" << Paper::a4;
        QTest::newRow("a modifier") << QString() << QString() << "es_MX@euro" << Paper::letter;
        QTest::newRow("C") << "C" << QString() << "en_US.UTF-8" << Paper::a4;
        QTest::newRow("nothing set") << QString() << QString() << QString() << Paper::a4;
    }

    void paper_of_the_locale() {
        QFETCH(QString, lc_all);
        QFETCH(QString, lc_paper);
        QFETCH(QString, lang);
        QFETCH(Paper, paper);
        const QList<std::pair<const char*, QString>> variables{
            {"LC_ALL", lc_all}, {"LC_PAPER", lc_paper}, {"LANG", lang}};
        QList<std::pair<const char*, QByteArray>> saved;
        for (const auto& [name, value] : variables) {
            saved.append({name, qgetenv(name)});
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        }
        const Paper found = paper_for(paper_locale().territory());
        for (const auto& [name, value] : saved) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        QCOMPARE(found, paper);
    }

    void a_player_the_record_lacks_is_a_failure_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown") << QStringLiteral("Bob");
        QTest::newRow("part of a name") << QStringLiteral("Ana");
        QTest::newRow("SQL in the name") << QStringLiteral("x' OR '1'='1");
        QTest::newRow("the unnamed player's empty name, for every player") << QString();
        // The record may hold one, but the game takes no name with a line feed.
        QTest::newRow("a name the game refuses") << QStringLiteral("小明\nLi");
    }

    void a_player_the_record_lacks_is_a_failure() {
        QFETCH(QString, name);
        const GatheredReport gathered = gather({name, {}, false, std::nullopt});
        QCOMPARE(gathered.failure, ReportFailure::no_player);
        QVERIFY(gathered.data.sessions.empty());
    }

    // The same bins as the window draws for the same sessions, when every pointer counts.
    void histogram_equals_the_windows() {
        const GatheredReport gathered = gather({std::nullopt, {}, false, std::nullopt});
        const std::vector<qint64> ids = ids_of(gathered.data);
        const Fetched<ErrorHistogram> window = fetch_error_histogram(small->database(), ids);
        QVERIFY(window.ok());
        QCOMPARE(gathered.data.histogram, window.value);
    }

    void press_map_and_stray_per_pointer_data() {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<QList<int>>("points"); // dx, dy, presses, ...
        QTest::addColumn<QPointF>("mean");      // in radii
        QTest::addColumn<double>("long_stray_mean");
        QTest::addColumn<double>("long_stray_max");
        constexpr double radius = halvoro::circle_radius_px;
        // a (3,-4), b (-7,2), c (0,0); c is the long one, stray 0. h is no listed session's.
        QTest::newRow("mouse") << int(Pointer::mouse) << QList<int>{-7, 2, 1, 0, 0, 1, 3, -4, 1}
                               << QPointF(-4 / 3.0 / radius, -2 / 3.0 / radius) << 0.0 << 0.0;
        // d (12,-9) long, stray 12; g (20,-20) short.
        QTest::newRow("touch") << int(Pointer::touch) << QList<int>{12, -9, 1, 20, -20, 1}
                               << QPointF(32 / 2.0 / radius, -29 / 2.0 / radius) << 12.0 << 12.0;
        // e (1,1) short; f (-2,5) long, stray 7.75.
        QTest::newRow("pen") << int(Pointer::pen) << QList<int>{-2, 5, 1, 1, 1, 1}
                             << QPointF(-1 / 2.0 / radius, 6 / 2.0 / radius) << 7.75 << 7.75;
    }

    void press_map_and_stray_per_pointer() {
        QFETCH(int, pointer);
        QFETCH(QList<int>, points);
        QFETCH(QPointF, mean);
        QFETCH(double, long_stray_mean);
        QFETCH(double, long_stray_max);
        const GatheredReport gathered = gather({std::nullopt, {}, false, std::nullopt});
        const PointerFigures& figures = gathered.data.pointers[std::size_t(pointer)];
        QList<int> read;
        for (const PressPoint& point : figures.map.points)
            read << point.dx_px << point.dy_px << int(point.presses);
        QCOMPARE(read, points);
        QVERIFY(figures.map.mean_offset().has_value());
        QCOMPARE(*figures.map.mean_offset(), mean);
        const StrayFigures& stray = figures.stray[index_of(Label::long_press)];
        QCOMPARE(stray.presses, 1);
        QCOMPARE(*stray.mean_px(), long_stray_mean);
        QCOMPARE(stray.max_px, long_stray_max);
    }

    // Every press's stray together: a 3.5, b 0.1, e 0.25, g 1.5 short; c 0, d 12, f 7.75 long.
    void stray_of_each_kind() {
        const ReportData data = gather({std::nullopt, {}, false, std::nullopt}).data;
        const StrayFigures& short_stray = data.stray[index_of(Label::short_press)];
        const StrayFigures& long_stray = data.stray[index_of(Label::long_press)];
        QCOMPARE(short_stray.presses, 4);
        QCOMPARE(*short_stray.mean_px(), (3.5 + 0.1 + 0.25 + 1.5) / 4);
        QCOMPARE(short_stray.max_px, 3.5);
        QCOMPARE(long_stray.presses, 3);
        QCOMPARE(*long_stray.mean_px(), (0 + 12 + 7.75) / 3);
        QCOMPARE(long_stray.max_px, 12.0);
    }

    // No session of the small record ended. With no game running, all were cut short; with one
    // that may be, each player's newest may be the one it plays.
    void sessions_cut_short_and_their_length_data() {
        QTest::addColumn<bool>("game_may_run");
        QTest::addColumn<QList<bool>>("cut_short");
        QTest::newRow("no game") << false << QList<bool>{true, true, true, true};
        QTest::newRow("a game may run") << true << QList<bool>{true, true, false, false};
    }

    void sessions_cut_short_and_their_length() {
        QFETCH(bool, game_may_run);
        QFETCH(QList<bool>, cut_short);
        const ReportData data = gather({std::nullopt, {}, game_may_run, std::nullopt}).data;
        QList<bool> read;
        for (const ReportSession& session : data.sessions)
            read << session.cut_short;
        QCOMPARE(read, cut_short);
        // To the last press when it never ended: 09:00:00 to 09:00:05.895, 22:30:00 to 22:30:01.5.
        QCOMPARE(data.sessions[0].length_s(), std::optional<qint64>(5));
        QCOMPARE(data.sessions[1].length_s(), std::optional<qint64>(1));
        QCOMPARE(data.sessions[2].length_s(), std::nullopt);
    }

    void an_ended_session_lasts_to_its_end() {
        const QTemporaryDir ended_dir;
        const QString path = ended_dir.filePath(QStringLiteral("ended.sqlite"));
        {
            FixtureRecord record(path);
            SessionRow row;
            row.started_utc = QStringLiteral("2026-05-01T10:00:00.000Z");
            const qint64 id = record.add_session(row);
            record.end_session(id, QStringLiteral("2026-05-01T10:12:30.000Z"), 3, 0, 0);
        }
        const RecordConnection connection(path);
        const ReportData data = gather_report(connection.database(), {}, fixed_zone(0)).data;
        QCOMPARE(data.sessions.size(), std::size_t(1));
        QVERIFY(!data.sessions[0].cut_short);
        QCOMPARE(data.sessions[0].length_s(), std::optional<qint64>(12 * 60 + 30));
    }

    void rolling_seven_days_data() {
        QTest::addColumn<QList<int>>("day_numbers"); // of March
        QTest::addColumn<QList<qint64>>("presses");
        QTest::addColumn<QList<qint64>>("rolled");
        QTest::newRow("one day") << QList<int>{5} << QList<qint64>{3} << QList<qint64>{3};
        // The 1st is in the 7 days that end on the 7th, not in those that end on the 8th.
        QTest::newRow("seven days, then the eighth")
            << QList<int>{1, 7, 8} << QList<qint64>{1, 2, 4} << QList<qint64>{1, 3, 6};
        QTest::newRow("gaps") << QList<int>{1, 2, 8, 9, 30} << QList<qint64>{1, 2, 4, 8, 16}
                              << QList<qint64>{1, 3, 6, 12, 16};
    }

    void rolling_seven_days() {
        QFETCH(QList<int>, day_numbers);
        QFETCH(QList<qint64>, presses);
        QFETCH(QList<qint64>, rolled);
        std::vector<ReportDay> days;
        for (qsizetype i = 0; i < day_numbers.size(); ++i) {
            ReportDay day;
            day.day = QDate(2026, 3, day_numbers[i]);
            // Each press right on even days, and an error of the day's number: the sums move
            // together.
            day.day_tallies[0] = Tally{presses[i], day_numbers[i] % 2 == 0 ? presses[i] : 0,
                                       presses[i] * day_numbers[i], 0, 0};
            days.push_back(day);
        }
        roll_days(days);
        for (qsizetype i = 0; i < rolled.size(); ++i) {
            QCOMPARE(days[std::size_t(i)].week_tallies[0].presses, rolled[i]);
            qint64 right = 0;
            qint64 errors = 0;
            for (qsizetype j = 0; j <= i; ++j) {
                if (day_numbers[i] - day_numbers[j] < rolling_days) {
                    right += day_numbers[j] % 2 == 0 ? presses[j] : 0;
                    errors += presses[j] * day_numbers[j];
                }
            }
            QCOMPARE(days[std::size_t(i)].week_tallies[0].right, right);
            QCOMPARE(days[std::size_t(i)].week_tallies[0].error_sum_ms, errors);
            QCOMPARE(days[std::size_t(i)].week_tallies[1].presses, 0);
        }
    }

    // Days come from the sessions' starts in the time zone, and roll over them.
    void days_from_the_record() {
        const ReportData data = gather({std::nullopt, {}, false, std::nullopt}, fixed_zone(2)).data;
        // Two hours east: sessions 1 on the 1st, 2 on the 2nd (00:30), 4 on the 3rd.
        QCOMPARE(data.days.size(), std::size_t(3));
        QCOMPARE(data.days[0].day, QDate(2026, 3, 1));
        QCOMPARE(data.days[1].day, QDate(2026, 3, 2));
        QCOMPARE(data.days[0].day_tallies[0].presses, 2);
        QCOMPARE(data.days[1].day_tallies[0].presses, 1);
        QCOMPARE(data.days[2].week_tallies[0].presses, 4);
        QCOMPARE(data.days[2].week_tallies[1].presses, 3);
        QCOMPARE(data.first_day, QDate(2026, 3, 1));
        QCOMPARE(data.last_day, QDate(2026, 3, 3));
    }

    void personal_bests() {
        const QTemporaryDir best_dir;
        const QString path = best_dir.filePath(QStringLiteral("bests.sqlite"));
        {
            FixtureRecord record(path);
            record.begin();
            // short presses: 6 of 10 right, spread 40; 9 of 10 right, spread 30;
            // all 9 right and spread 0, too few to count; 9 of 12, spread 10.
            add_practice(record, "2026-04-01T10:00:00.000Z", "short", 10, 6, -300, 40);
            add_practice(record, "2026-04-02T10:00:00.000Z", "short", 10, 9, -300, 30);
            add_practice(record, "2026-04-03T10:00:00.000Z", "short", 9, 9, -300, 0);
            add_practice(record, "2026-04-04T10:00:00.000Z", "short", 12, 9, -300, 10);
            // long presses: a tie at 10 of 10 right goes to the first; spread 20 then 5.
            add_practice(record, "2026-04-05T10:00:00.000Z", "long", 10, 10, 200, 20);
            add_practice(record, "2026-04-06T10:00:00.000Z", "long", 10, 10, 200, 5);
            record.commit();
        }
        const RecordConnection connection(path);
        const ReportData data = gather_report(connection.database(), {}, fixed_zone(0)).data;
        QCOMPARE(data.sessions.size(), std::size_t(6));
        QCOMPARE(data.best_share[index_of(Label::short_press)], std::optional<std::size_t>(1));
        QCOMPARE(data.best_spread[index_of(Label::short_press)], std::optional<std::size_t>(3));
        QCOMPARE(data.best_share[index_of(Label::long_press)], std::optional<std::size_t>(4));
        QCOMPARE(data.best_spread[index_of(Label::long_press)], std::optional<std::size_t>(5));
    }

    void device_tests_in_the_days_data() {
        QTest::addColumn<SessionChoice>("choice");
        QTest::addColumn<QList<double>>("throughputs");
        QTest::newRow("all") << SessionChoice{} << QList<double>{4.5, -1, 5.25};
        QTest::newRow("from the 2nd") << days("2026-06-02", nullptr) << QList<double>{-1, 5.25};
        QTest::newRow("to the 1st") << days(nullptr, "2026-06-01") << QList<double>{4.5};
    }

    // -1 for a test without a throughput (no timed selection).
    void device_tests_in_the_days() {
        QFETCH(SessionChoice, choice);
        QFETCH(QList<double>, throughputs);
        const QTemporaryDir device_dir;
        const QString path = device_dir.filePath(QStringLiteral("devices.sqlite"));
        {
            FixtureRecord record(path);
            for (const auto& [when, tp] : {std::pair{"2026-06-01T10:00:00.000Z", QVariant(4.5)},
                                           std::pair{"2026-06-02T10:00:00.000Z", QVariant()},
                                           std::pair{"2026-06-03T10:00:00.000Z", QVariant(5.25)}}) {
                QSqlQuery insert(record.database());
                insert.prepare(halvoro::layout::insert_statement(halvoro::layout::device_tests));
                for (const QVariant& value :
                     {QVariant(1), QVariant(QLatin1StringView(when)),
                      QVariant(QStringLiteral("en")), QVariant(QStringLiteral("0.1.0")),
                      QVariant(4.0), QVariant(true), QVariant(0.9), tp, QVariant(0.04)})
                    insert.addBindValue(value);
                QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
            }
        }
        const RecordConnection connection(path);
        const GatheredReport gathered = gather_report(
            connection.database(), {std::nullopt, choice, false, std::nullopt}, fixed_zone(0));
        QList<double> read;
        for (const DeviceResult& result : gathered.data.device_tests)
            read << result.tp_bits_per_s.value_or(-1);
        QCOMPARE(read, throughputs);
    }
};

QTEST_GUILESS_MAIN(TestProgressReportData)
#include "test_progress_report_data.moc"
