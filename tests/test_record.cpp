// SPDX-License-Identifier: GPL-3.0-or-later
// The practice record on a real SQLite file: every column of a press, the sessions' counts, the
// modes of what it makes, its place, its named thread, and the file closed after close().
#include "record/open_practice_log.h"
#include "record/record_file.h"
#include "record/record_time.h"
#include "record/sqlite_practice_log.h"

#include "record_kit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

Q_DECLARE_METATYPE(halvoro::Judgment)

namespace halvoro {

namespace {

// The test's own rendering of a wall-clock time, so that the log's is checked against it.
QString utc_ms_text(UtcTime time) {
    const qint64 ms =
        std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'"));
}

// How many of this process's threads carry `name`, as the system shows them (ps, top, /proc).
int threads_named(const QByteArray& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (file_bytes(tasks.filePath(task) + QStringLiteral("/comm")).trimmed() == name)
            ++count;
    }
    return count;
}

// Sets the umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

} // namespace

class TestRecord : public QObject {
    Q_OBJECT

private slots:
    void milliseconds_are_rounded_down_data() {
        // Down, so that a hold kept in whole milliseconds stays on the side of the (whole
        // millisecond) threshold it was judged on, and its error stays hold - threshold.
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("whole") << qint64{620'000} << qint64{620};
        QTest::newRow("just under the next") << qint64{849'999} << qint64{849};
        QTest::newRow("half") << qint64{620'500} << qint64{620};
        QTest::newRow("negative whole") << qint64{-230'000} << qint64{-230};
        QTest::newRow("negative part") << qint64{-229'500} << qint64{-230};
        QTest::newRow("tiny negative") << qint64{-1} << qint64{-1};
        QTest::newRow("zero") << qint64{0} << qint64{0};
    }
    void milliseconds_are_rounded_down() {
        QFETCH(qint64, micros);
        QTEST(floor_ms(Micros{micros}), "ms");
    }

    void wall_clock_text_drops_below_a_millisecond() {
        using std::chrono::microseconds;
        QCOMPARE(utc_text(UtcTime{}), QStringLiteral("1970-01-01T00:00:00.000Z"));
        const UtcTime time{microseconds{1'797'399'423'123'999}};
        QCOMPARE(utc_text(time), QStringLiteral("2026-12-16T05:37:03.123Z"));
        QCOMPARE(utc_text(time), utc_ms_text(time));
    }

    void press_columns_data() {
        QTest::addColumn<Judgment>("judgment");
        QTest::addColumn<QVariantMap>("expected");
        Judgment long_too_short = sample_judgment();
        QTest::newRow("long circle held 0.62 s at 0.85 s")
            << long_too_short
            << QVariantMap{{"level", 4},          {"difficulty", "normal"}, {"circle_index", 3},
                           {"circle_x_px", 412},  {"circle_y_px", 233},     {"label", "long"},
                           {"threshold_ms", 850}, {"tolerance_ms", 170},    {"hold_ms", 620},
                           {"error_ms", -230},    {"judged_right", 0},      {"pointer", "mouse"},
                           {"press_dx_px", -7},   {"press_dy_px", 11},      {"stray_px", 3.25},
                           {"reaction_ms", 1480}};

        Judgment short_by_touch = sample_judgment();
        short_by_touch.action = Action::short_press;
        short_by_touch.pointer = PointerKind::touch;
        short_by_touch.right = true;
        short_by_touch.press_time = Micros{2'000'000};
        short_by_touch.release_time = Micros{2'620'500};
        short_by_touch.hold = Micros{620'500};
        short_by_touch.error = Micros{-229'500};
        short_by_touch.tolerance = Micros{99'499};
        short_by_touch.reaction = Micros{499};
        short_by_touch.stray_px = 0;
        QTest::newRow("short circle by touch, parts of a millisecond dropped")
            << short_by_touch
            << QVariantMap{{"label", "short"},   {"pointer", "touch"}, {"judged_right", 1},
                           {"hold_ms", 620},     {"error_ms", -230},   {"threshold_ms", 850},
                           {"tolerance_ms", 99}, {"reaction_ms", 0},   {"stray_px", 0.0}};

        // Held 849.9 ms against 850 ms: short, and kept on that side of the threshold.
        Judgment just_short = sample_judgment();
        just_short.press_time = Micros{1'000'000};
        just_short.release_time = Micros{1'849'900};
        just_short.hold = Micros{849'900};
        just_short.error = Micros{-100};
        just_short.right = false;
        QTest::newRow("a hold a fraction under the threshold stays under it")
            << just_short
            << QVariantMap{{"label", "long"},
                           {"judged_right", 0},
                           {"threshold_ms", 850},
                           {"hold_ms", 849},
                           {"error_ms", -1}};

        Judgment pen_at_threshold = sample_judgment();
        pen_at_threshold.pointer = PointerKind::pen;
        pen_at_threshold.level = 25;
        pen_at_threshold.difficulty = QStringLiteral("hard");
        pen_at_threshold.circle_index = 11;
        pen_at_threshold.x = 720;
        pen_at_threshold.y = 520;
        pen_at_threshold.threshold = Micros{1'380'000};
        pen_at_threshold.press_time = Micros{0};
        pen_at_threshold.release_time = Micros{1'380'000};
        pen_at_threshold.hold = Micros{1'380'000};
        pen_at_threshold.error = Micros{0};
        pen_at_threshold.right = true;
        pen_at_threshold.stray_px = 12.75;
        QTest::newRow("long circle by pen, exactly the threshold")
            << pen_at_threshold
            << QVariantMap{{"level", 25},          {"difficulty", "hard"}, {"circle_index", 11},
                           {"circle_x_px", 720},   {"circle_y_px", 520},   {"pointer", "pen"},
                           {"threshold_ms", 1380}, {"hold_ms", 1380},      {"error_ms", 0},
                           {"judged_right", 1},    {"stray_px", 12.75}};
    }
    void press_columns() {
        QFETCH(Judgment, judgment);
        QFETCH(QVariantMap, expected);
        const QTemporaryDir dir;
        SqlitePracticeLog log(dir.path(), QString::fromLatin1(test_log_version));
        log.start_session(
            {QStringLiteral("en"), QStringLiteral("normal"), QStringLiteral("1.2"), {}});
        const Micros held = judgment.release_time - judgment.press_time;
        const UtcTime before = utc_now();
        log.record_judgment(judgment);
        const UtcTime after = utc_now();
        log.close();

        RecordReader reader(record_file_path(dir.path()));
        QVERIFY2(reader.is_open(), qPrintable(reader.error()));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM presses")), QVariant(1));
        const QVariantMap row = reader.row(QStringLiteral("SELECT * FROM presses"));
        QVERIFY2(!row.isEmpty(), qPrintable(reader.error()));
        for (auto column = expected.cbegin(); column != expected.cend(); ++column) {
            const QVariant& wanted = column.value();
            const QVariant got = row.value(column.key());
            QVERIFY2(got.isValid(), qPrintable(column.key()));
            QCOMPARE(got.toString(), wanted.toString());
        }
        QCOMPARE(row.value(QStringLiteral("session_id")),
                 reader.value(QStringLiteral("SELECT id FROM sessions")));
        // Stamped at the call, less the hold: between the stamps taken around the call.
        const QString pressed = row.value(QStringLiteral("pressed_utc")).toString();
        QVERIFY2(is_utc_text(pressed), qPrintable(pressed));
        QVERIFY2(utc_ms_text(before - held) <= pressed, qPrintable(pressed));
        QVERIFY2(pressed <= utc_ms_text(after - held), qPrintable(pressed));
    }

    // What each column holds as SQLite stores it: a number bound as text, or a flag as a word,
    // would still compare equal as text above.
    void columns_hold_numbers_as_numbers() {
        const QTemporaryDir dir;
        SqlitePracticeLog log(dir.path(), QString::fromLatin1(test_log_version));
        log.start_session({QStringLiteral("zh"), QStringLiteral("easy"), {}, {}});
        log.record_judgment(sample_judgment());
        log.close();
        RecordReader reader(record_file_path(dir.path()));
        const QVariantMap types = reader.row(QStringLiteral(
            "SELECT typeof(session_id) AS session_id, typeof(pressed_utc) AS pressed_utc,"
            " typeof(level) AS level, typeof(label) AS label, typeof(hold_ms) AS hold_ms,"
            " typeof(error_ms) AS error_ms, typeof(judged_right) AS judged_right,"
            " typeof(pointer) AS pointer, typeof(stray_px) AS stray_px,"
            " typeof(reaction_ms) AS reaction_ms FROM presses"));
        const QVariantMap expected{{"session_id", "integer"},   {"pressed_utc", "text"},
                                   {"level", "integer"},        {"label", "text"},
                                   {"hold_ms", "integer"},      {"error_ms", "integer"},
                                   {"judged_right", "integer"}, {"pointer", "text"},
                                   {"stray_px", "real"},        {"reaction_ms", "integer"}};
        QCOMPARE(types, expected);
    }

    void sessions_count_levels_presses_and_ends() {
        const QTemporaryDir dir;
        SqlitePracticeLog log(dir.path(), QString::fromLatin1(test_log_version));
        // Before any session: nowhere to belong, so not kept.
        log.record_judgment(numbered_judgment(1, 99));
        log.end_level(1, 5, true);

        log.start_session({QStringLiteral("en"), QStringLiteral("normal"), {}, {}});
        for (int i = 0; i < 3; ++i)
            log.record_judgment(numbered_judgment(1, i));
        log.end_level(1, 2, true);
        log.record_judgment(numbered_judgment(2, 0));
        log.end_level(2, 1, false);
        log.end_session();

        log.start_session(
            {QStringLiteral("zh"), QStringLiteral("hard"), QStringLiteral("1.0"), {}});
        log.record_judgment(numbered_judgment(1, 0));
        log.record_judgment(numbered_judgment(1, 1));
        log.end_level(1, 0, true);
        // A new difficulty ends the session still open.
        log.start_session(
            {QStringLiteral("en"), QStringLiteral("easy"), QStringLiteral("1.0"), {}});
        log.record_judgment(numbered_judgment(1, 0));
        log.close();

        RecordReader reader(record_file_path(dir.path()));
        const QList<QVariantList> sessions = reader.rows(QStringLiteral(
            "SELECT id, player_id, language, difficulty, game_version, levels_completed, presses,"
            " stray_presses, started_utc, ended_utc, ended_utc IS NULL FROM sessions ORDER BY id"));
        QCOMPARE(sessions.size(), 3);
        const QList<QVariantList> counts{
            {1, "en", "normal", test_log_version, 1, 4, 3},
            {1, "zh", "hard", "1.0", 1, 2, 0},
            {1, "en", "easy", "1.0", 0, 1, 0},
        };
        for (int i = 0; i < sessions.size(); ++i) {
            const QVariantList& session = sessions.at(i);
            for (int column = 0; column < counts.at(i).size(); ++column)
                QCOMPARE(session.at(column + 1).toString(), counts.at(i).at(column).toString());
            QVERIFY(is_utc_text(session.at(8).toString()));
            const QString presses_in_rows =
                QStringLiteral("SELECT count(*) FROM presses WHERE session_id = %1")
                    .arg(session.at(0).toLongLong());
            QCOMPARE(reader.value(presses_in_rows), session.at(6));
        }
        QVERIFY(sessions.at(0).at(8).toString() <= sessions.at(0).at(9).toString());
        QVERIFY(sessions.at(0).at(9).toString() <= sessions.at(1).at(8).toString());
        QCOMPARE(sessions.at(1).at(9).toString(), sessions.at(2).at(8).toString());
        // Closed without end_session, as a killed game would leave it.
        QCOMPARE(sessions.at(2).at(10).toInt(), 1);
        QCOMPARE(
            reader.value(QStringLiteral("SELECT count(*) FROM presses WHERE circle_index = 99")),
            QVariant(0));
    }

    // Texts the tables cannot hold as given: kept empty or cut to the column, never a reason to
    // stop recording.
    void odd_texts_are_kept_as_the_columns_allow() {
        const QTemporaryDir dir;
        SqlitePracticeLog log(dir.path(), QString());
        log.start_session(SessionStart{});
        Judgment judgment = sample_judgment();
        judgment.difficulty = QString();
        log.record_judgment(judgment);
        log.start_session({QStringLiteral("en-GB-oxendict"),
                           QStringLiteral("x").repeated(40),
                           QStringLiteral("1.0.0-").append(QStringLiteral("9").repeated(40)),
                           {}});
        log.record_judgment(sample_judgment());
        log.close();
        RecordReader reader(record_file_path(dir.path()));
        const QList<QVariantList> sessions = reader.rows(QStringLiteral(
            "SELECT language, difficulty, length(game_version) FROM sessions ORDER BY id"));
        const QList<QVariantList> expected{
            {QString(), QString(), 0},
            {QStringLiteral("en-GB-ox"), QStringLiteral("x").repeated(16), 32},
        };
        QCOMPARE(sessions.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            for (int column = 0; column < expected.at(i).size(); ++column)
                QCOMPARE(sessions.at(i).at(column).toString(),
                         expected.at(i).at(column).toString());
        }
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM presses WHERE difficulty = ''")),
                 QVariant(1));
    }

    void file_and_directories_are_private() {
        const QTemporaryDir base;
        // Whatever the umask, the modes are the record's own.
        const Umask open_umask(0);
        const QString dir = base.filePath(QStringLiteral("data/halvoro"));
        SqlitePracticeLog log(dir, QString::fromLatin1(test_log_version));
        log.start_session({QStringLiteral("en"), QStringLiteral("easy"), {}, {}});
        log.record_judgment(sample_judgment());
        const QString file = QDir(dir).filePath(QStringLiteral("practice.sqlite"));
        QTRY_VERIFY(QFile::exists(file + QStringLiteral("-shm")));
        QCOMPARE(mode_of(base.filePath(QStringLiteral("data"))), 0700);
        QCOMPARE(mode_of(dir), 0700);
        QCOMPARE(mode_of(file), 0600);
        QCOMPARE(mode_of(file + QStringLiteral("-wal")), 0600);
        QCOMPARE(mode_of(file + QStringLiteral("-shm")), 0600);
        log.close();

        // A file that lost its mode gets it back; a directory the player made keeps theirs.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        SqlitePracticeLog(dir, QString::fromLatin1(test_log_version)).close();
        QCOMPARE(mode_of(file), 0600);
        QCOMPARE(mode_of(dir), 0755);
    }

    void nothing_stays_open_after_close() {
        const QTemporaryDir dir;
        SqlitePracticeLog log(dir.path(), QString::fromLatin1(test_log_version));
        log.start_session({QStringLiteral("en"), QStringLiteral("easy"), {}, {}});
        log.record_judgment(sample_judgment());
        // The writer has it open while the game plays: the count below could fail.
        QTRY_VERIFY(open_descriptors_to(dir.path()) > 0);
        // The writer's thread is named for those who look at the game's threads.
        QCOMPARE(threads_named("halvoro-record"), 1);
        log.close();
        QCOMPARE(open_descriptors_to(dir.path()), 0);
        // Calls after close are dropped and open nothing.
        log.record_judgment(sample_judgment());
        log.end_session();
        log.close();
        QCOMPARE(open_descriptors_to(dir.path()), 0);
        RecordReader reader(record_file_path(dir.path()));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM presses")), QVariant(1));
        QCOMPARE(
            reader.value(QStringLiteral("SELECT count(*) FROM sessions WHERE ended_utc IS NULL")),
            QVariant(1));
    }

    void default_directory_follows_xdg_data_home() {
        const QTemporaryDir home;
        const QByteArray previous_home = qgetenv("XDG_DATA_HOME");
        const QString previous_name = QCoreApplication::applicationName();
        const QString previous_organisation = QCoreApplication::organizationName();
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        QCoreApplication::setApplicationName(QStringLiteral("halvoro"));
        QCoreApplication::setOrganizationName(QString());
        const QString dir = default_record_dir();
        {
            auto log = open_practice_log({}, QString::fromLatin1(test_log_version));
            log->start_session({QStringLiteral("en"), QStringLiteral("easy"), {}, {}});
            log->record_judgment(sample_judgment());
            log->close();
        }
        qputenv("XDG_DATA_HOME", previous_home);
        QCoreApplication::setApplicationName(previous_name);
        QCoreApplication::setOrganizationName(previous_organisation);
        QCOMPARE(dir, home.filePath(QStringLiteral("halvoro")));
        RecordReader reader(home.filePath(QStringLiteral("halvoro/practice.sqlite")));
        QCOMPARE(reader.value(QStringLiteral("SELECT game_version FROM sessions")),
                 QVariant(test_log_version));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM presses")), QVariant(1));
    }
};

} // namespace halvoro

int main(int argc, char** argv) {
    return halvoro::record_test_main<halvoro::TestRecord>(argc, argv);
}

#include "test_record.moc"
