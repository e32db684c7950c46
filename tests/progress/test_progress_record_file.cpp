// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the record read-only: what every kind of file reads as, that none of them is changed
// by being looked at, and the reader thread that the window asks.
#include "progress/core/display_format.h"
#include "progress/core/queries.h"
#include "progress/core/record_file.h"
#include "progress/core/record_reader.h"

#include "read_kit.h"
#include "record_fixture.h"
#include "record_generator.h"
#include "small_record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

// Opens files of many kinds as practice records and checks what each is reported as, and that
// reading leaves the file and its directory untouched. make() plants a file, RecordConnection
// opens it directly, and the later tests go through RecordReader, which answers by signals. Those
// tests connect and set up their spies first, ask, and then wait, since the answers arrive while
// the event loop runs. Databases written by hand are closed again before anything reads them. The
// main function at the end points the data directory at a temporary one before the application
// starts.
Q_DECLARE_METATYPE(RecordProblem)

namespace {

constexpr char record_name[] = "practice.sqlite";
// An mtime well in the past, so that any write would show.
const QDateTime planted_mtime = QDateTime({2024, 1, 2}, {3, 4, 5}, Qt::UTC);

// WriteOnly empties an existing file first, so this can also replace a file with a shorter piece
// of itself. Writing no bytes succeeds and leaves an empty file.
bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, the same as a file with nothing in it.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A database made by hand, closed before it is looked at.
void with_database(const QString& path, const std::function<void(QSqlDatabase&)>& fill) {
    {
        // The connection name is fixed, so calls must not be nested. The handle's block ends
        // before removeDatabase, which Qt requires.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("by-hand"));
        db.setDatabaseName(path);
        // If the file does not open, fill is not called and nothing is reported. A test that
        // depends on the change has to note for itself that it was made.
        if (db.open())
            fill(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("by-hand"));
}

// The state starts from a constant, so each run gets the same bytes. The multiplication wraps at
// 32 bits by design, and the top byte is taken because the low bits of such a generator repeat
// after short cycles. The first byte comes out as 211, where a SQLite file starts with the letter
// S, 83.
QByteArray pseudo_random_bytes(int size) {
    QByteArray bytes;
    quint32 state = 12345;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245 + 12345;
        bytes.append(char(state >> 24));
    }
    return bytes;
}

// More sessions than the reader tallies in one step, so that the steps' stretches of ids matter.
constexpr int many_sessions = 150;
// The total that the sessions' tallies must add up to in the end.
constexpr qint64 many_presses = 5000;
// Fixed, so that both data rows ask the generator for the same record before one session is moved.
constexpr std::uint32_t many_seed = 3;
// Long enough for any machine to read the record: only a stalled reader runs into it.
constexpr int reader_patience_ms = 60'000;

// Each session's presses as the record holds them, counted on a connection of its own.
QHash<qint64, qint64> presses_per_session(const QString& path) {
    // Stays empty if the database cannot be read. A session without presses has no group and so no
    // entry, which lets the size of the result show whether each session has presses.
    QHash<qint64, qint64> counts;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("counted"));
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (db.open() &&
            query.exec(QStringLiteral("SELECT session_id, COUNT(*) FROM presses GROUP BY 1"))) {
            while (query.next())
                counts.insert(query.value(0).toLongLong(), query.value(1).toLongLong());
        }
    }
    // The query and the handle are both gone by now, as they must be before the connection is
    // removed.
    QSqlDatabase::removeDatabase(QStringLiteral("counted"));
    return counts;
}

// The states in which the program may find the path of its record. They pass through the test
// tables as ints and are cast back before make() is called.
enum class Kind {
    nothing,
    directory,
    empty_file,
    text,
    random_bytes,
    header_only,
    truncated,
    newer_version,
    other_database,
    missing_column,
    good,
};

// Leaves the path in the state asked for, with every database closed, so that the code under test
// is the only one to have the file open.
void make(Kind kind, const QString& path) {
    switch (kind) {
    case Kind::nothing:
        return;
    case Kind::directory:
        QDir().mkpath(path);
        return;
    case Kind::empty_file:
        write_file(path, {});
        return;
    case Kind::text:
        write_file(path, QByteArray("these are my notes, not a database\n").repeated(40));
        return;
    // 8192 bytes, well past the size of a database header, so the file is turned down for its
    // contents and not for being short.
    case Kind::random_bytes:
        write_file(path, pseudo_random_bytes(8192));
        return;
    case Kind::header_only:
    case Kind::truncated: {
        // Written whole first and then cut, so the part that remains is a real beginning of a
        // record. SQLite accepts its header and only stumbles over the missing pages, which gives
        // a different message from a file that never was a database.
        write_small_record(path);
        const QByteArray whole = read_all(path);
        // The first hundred bytes are SQLite's header; half the file loses pages it counts.
        write_file(path, whole.left(kind == Kind::header_only ? 100 : whole.size() / 2));
        return;
    }
    case Kind::newer_version: {
        // The object is there for what it writes when it is constructed and closed; the version
        // one above the current one is the point of it.
        FixtureRecord record(path, halvoro::layout::version + 1);
        return;
    }
    case Kind::other_database:
        // A sound SQLite database with a table the game does not know, to be told apart from a
        // damaged file.
        with_database(path, [](QSqlDatabase& db) {
            run_sql(db, QStringLiteral("CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT)"));
        });
        return;
    case Kind::missing_column:
        // Starts from the statements for a proper record and cuts reaction_ms out of their text.
        // It has to go from the column lists as well as from the table, since SQLite refuses to
        // create an index on a column that does not exist.
        with_database(path, [](QSqlDatabase& db) {
            QStringList statements;
            for (const halvoro::layout::Table& table : halvoro::layout::tables)
                statements << halvoro::layout::create_statement(table);
            for (const halvoro::layout::Index& index : halvoro::layout::indexes)
                statements << halvoro::layout::create_statement(index);
            for (const QString& statement : statements)
                run_sql(db,
                        QString(statement)
                            .replace(QStringLiteral(", reaction_ms INTEGER NOT NULL"), QString())
                            .replace(QStringLiteral(", error_ms, reaction_ms"), QString()));
            // The version is the current one, so only a look at the columns can show that this is
            // not a usable record.
            run_sql(db, QStringLiteral("PRAGMA user_version = %1").arg(halvoro::layout::version));
        });
        return;
    case Kind::good:
        write_small_record(path);
        return;
    }
}

} // namespace

// Each test makes its own temporary directory, so no file or connection is carried from one test
// to the next.
class TestProgressRecordFile : public QObject {
    Q_OBJECT

private slots:
    // SQLite has two answers for a bad file: a wrong header is "file is not a database", while a
    // good header with missing or broken pages is "malformed". Both count as damaged, and the
    // detail tells them apart.
    void every_file_reads_as_what_it_is_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<RecordProblem>("problem");
        QTest::addColumn<QString>("detail"); // a part of SQLite's words
        QTest::newRow("no file yet") << int(Kind::nothing) << RecordProblem::missing << "";
        QTest::newRow("a directory") << int(Kind::directory) << RecordProblem::not_a_file << "";
        // SQLite reads an empty file as an empty database: one the game is about to write.
        QTest::newRow("empty file") << int(Kind::empty_file) << RecordProblem::missing << "";
        QTest::newRow("text") << int(Kind::text) << RecordProblem::damaged
                              << "file is not a database";
        QTest::newRow("random bytes")
            << int(Kind::random_bytes) << RecordProblem::damaged << "file is not a database";
        QTest::newRow("cut after the header")
            << int(Kind::header_only) << RecordProblem::damaged << "malformed";
        QTest::newRow("cut in half")
            << int(Kind::truncated) << RecordProblem::damaged << "malformed";
        QTest::newRow("newer version")
            << int(Kind::newer_version) << RecordProblem::newer_version << "";
        QTest::newRow("another database")
            << int(Kind::other_database) << RecordProblem::not_a_record << "";
        QTest::newRow("a column missing")
            << int(Kind::missing_column) << RecordProblem::not_a_record << "";
        QTest::newRow("a record") << int(Kind::good) << RecordProblem::none << "";
    }
    void every_file_reads_as_what_it_is() {
        QFETCH(int, kind);
        QFETCH(RecordProblem, problem);
        QFETCH(QString, detail);
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1StringView(record_name));
        make(Kind(kind), path);
        // The constructor does the whole examination; what it found is in status() and does not
        // change the flow here, whatever the kind of file.
        const RecordConnection record(path);
        QCOMPARE(record.status().problem, problem);
        // An empty detail is contained in any text, so the rows without one leave SQLite's words
        // unchecked.
        QVERIFY2(record.status().detail.contains(detail), qPrintable(record.status().detail));
        if (problem == RecordProblem::newer_version)
            QCOMPARE(record.status().version, halvoro::layout::version + 1);
        // A usable status has to mean that the queries work too, so the list is read through the
        // same connection.
        if (problem == RecordProblem::none) {
            const auto sessions = fetch_sessions(record.database());
            QVERIFY(sessions.ok());
            QCOMPARE(sessions.value.sessions.size(), std::size_t(4));
        }
    }

    // The missing file and the directory are left out: the test needs a file whose bytes and time
    // it can compare.
    void looking_changes_nothing_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("empty file") << int(Kind::empty_file);
        QTest::newRow("text") << int(Kind::text);
        QTest::newRow("random bytes") << int(Kind::random_bytes);
        QTest::newRow("cut after the header") << int(Kind::header_only);
        QTest::newRow("cut in half") << int(Kind::truncated);
        QTest::newRow("newer version") << int(Kind::newer_version);
        QTest::newRow("another database") << int(Kind::other_database);
        QTest::newRow("a column missing") << int(Kind::missing_column);
        QTest::newRow("a record") << int(Kind::good);
    }
    void looking_changes_nothing() {
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1StringView(record_name));
        make(Kind(kind), path);
        {
            // ReadWrite, because WriteOnly would empty the file just made. Qt sets file times only
            // on an open file, and this comes after the last write so that nothing moves the time
            // again.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(planted_mtime, QFileDevice::FileModificationTime));
        }
        const QByteArray before = read_all(path);
        // Listed before the record is opened, so a journal, log or shared-memory file left beside
        // it would show up as an extra name.
        const QStringList files_before = QDir(dir.path()).entryList(QDir::Files);
        {
            // The block closes the connection before the comparisons, so anything written on
            // closing is caught as well.
            const RecordConnection record(path);
            if (record.usable()) {
                QVERIFY(fetch_sessions(record.database()).ok());
                // The four sessions of the small record. Where the record is usable, both kinds of
                // query run, since opening alone might not touch much of the file.
                const std::vector<qint64> all{1, 2, 3, 4};
                QVERIFY(fetch_error_histogram(record.database(), all).ok());
            }
        }
        QCOMPARE(read_all(path), before);
        // A rewrite with the same bytes would pass the comparison above but move this time.
        QCOMPARE(QFileInfo(path).lastModified().toUTC(), planted_mtime);
        // Not even a record in WAL mode, for which SQLite would make a shared-memory file and a
        // log that a reader cannot remove again.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files_before);
    }

    // Statuses are put together by hand, so no file is needed and the path is only text for the
    // sentence. Missing and usable records give an empty sentence, which means there is nothing to
    // tell the user.
    void problems_read_as_sentences_data() {
        QTest::addColumn<RecordStatus>("status");
        QTest::addColumn<QString>("sentence");
        const QString path = QStringLiteral("/home/ana/.local/share/halvoro/practice.sqlite");
        // The version in the status is the file's, here 7; the one the program reads is taken from
        // the layout, so the row stays right when the layout's version goes up.
        QTest::newRow("newer") << RecordStatus{RecordProblem::newer_version, {}, 7}
                               << "The practice record " + path +
                                      " was written by a newer version of Halvoro (record "
                                      "version 7; this program reads version " +
                                      QString::number(halvoro::layout::version) + ").";
        QTest::newRow("damaged") << RecordStatus{RecordProblem::damaged, "file is not a database",
                                                 0}
                                 << "The practice record " + path +
                                        " cannot be read: it is damaged or not a database (file "
                                        "is not a database).";
        QTest::newRow("not a record")
            << RecordStatus{RecordProblem::not_a_record, {}, 0}
            << path + " is a database, but not a Halvoro practice record.";
        QTest::newRow("unreadable")
            << RecordStatus{RecordProblem::unreadable, "Permission denied", 0}
            << "The practice record " + path + " cannot be opened (Permission denied).";
        QTest::newRow("not a file") << RecordStatus{RecordProblem::not_a_file, {}, 0}
                                    << "The practice record " + path + " is not a file.";
        QTest::newRow("missing: no problem")
            << RecordStatus{RecordProblem::missing, {}, 0} << QString();
        QTest::newRow("usable: no problem") << RecordStatus{} << QString();
    }
    void problems_read_as_sentences() {
        QFETCH(RecordStatus, status);
        QFETCH(QString, sentence);
        QCOMPARE(problem_message(status,
                                 QStringLiteral("/home/ana/.local/share/halvoro/practice.sqlite"),
                                 english_texts),
                 sentence);
    }

    void the_record_is_where_the_game_keeps_it() {
        // XDG_DATA_HOME is set for this test by main below.
        QCOMPARE(default_record_path(), qEnvironmentVariable("XDG_DATA_HOME") +
                                            QStringLiteral("/halvoro/practice.sqlite"));
    }

    void the_reader_answers_on_this_thread() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1StringView(record_name));
        write_small_record(path);
        RecordReader reader(path);
        RecordStatus status;
        SessionList listed;
        SessionList tallied;
        QThread* answered_on = nullptr;
        // Passing this as the context makes Qt run the lambda in the test object's thread, even
        // for a signal sent from another one. The locals can then be filled without a lock.
        connect(&reader, &RecordReader::sessions_listed, this,
                [&](const RecordStatus& read_status, const Fetched<SessionList>& read) {
                    status = read_status;
                    listed = read.value;
                    answered_on = QThread::currentThread();
                });
        connect(&reader, &RecordReader::sessions_tallied, this,
                [&](const Fetched<SessionList>& read) { tallied = read.value; });
        QSignalSpy tallied_spy(&reader, &RecordReader::sessions_tallied);
        QSignalSpy bands_spy(&reader, &RecordReader::summaries_read);
        // Returns before the answers are in; they are delivered while wait() below runs the event
        // loop.
        reader.read_sessions();
        QVERIFY(bands_spy.wait()); // the last of the three answers
        QCOMPARE(tallied_spy.count(), 1);
        QCOMPARE(status.problem, RecordProblem::none);
        QCOMPARE(answered_on, QThread::currentThread());
        // First the list alone, then the same sessions with their figures.
        QCOMPARE(listed.sessions.size(), std::size_t(4));
        QCOMPARE(listed.last_press_id, qint64(8));
        // The first answer lets the list be shown early. Its zero presses mean not counted yet,
        // which is what the tallied flag is for.
        QVERIFY(!listed.sessions[0].tallied);
        QCOMPARE(listed.sessions[0].total.presses, qint64(0));
        QCOMPARE(tallied.sessions.size(), std::size_t(4));
        QVERIFY(tallied.sessions[0].tallied);
        QCOMPARE(tallied.sessions[0].total.presses, qint64(4));

        ErrorHistogram histogram;
        connect(&reader, &RecordReader::histogram_read, this,
                [&](const std::vector<qint64>&, const Fetched<ErrorHistogram>& read) {
                    histogram = read.value;
                });
        QSignalSpy histogram_spy(&reader, &RecordReader::histogram_read);
        // Sessions are named by id. Their short errors are -255, +50 and -200, hence the three
        // presses expected below.
        reader.read_histogram({1, 2});
        QVERIFY(histogram_spy.wait());
        QCOMPARE(histogram.bin_ms, qint64(10));
        QCOMPARE(histogram.labels[index_of(Label::short_press)].presses, qint64(3));
    }

    // Moves one session to either end of the list while its id stays at the opposite end, the
    // furthest that start order and id order can disagree.
    void sessions_out_of_id_order_are_each_tallied_once_data() {
        QTest::addColumn<qint64>("moved_session");
        QTest::addColumn<QString>("started_utc");
        QTest::newRow("the first session started last")
            << qint64(1) << QStringLiteral("2030-01-01T00:00:00.000Z");
        QTest::newRow("the last session started first")
            << qint64(many_sessions) << QStringLiteral("2020-01-01T00:00:00.000Z");
    }
    void sessions_out_of_id_order_are_each_tallied_once() {
        // The list goes by start time; a session whose start is out of its id's order (a clock
        // set back, a record merged from another machine) must still be tallied, and only once.
        QFETCH(qint64, moved_session);
        QFETCH(QString, started_utc);
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1StringView(record_name));
        generate_record(path, many_sessions, many_presses, many_seed);
        bool moved = false;
        with_database(path, [&](QSqlDatabase& db) {
            moved =
                run_sql(db, QStringLiteral("UPDATE sessions SET started_utc = '%1' WHERE id = %2")
                                .arg(started_utc)
                                .arg(moved_session));
        });
        // The update runs in a callback that cannot stop the test, so its success is checked here,
        // before the record is read.
        QVERIFY(moved);
        // Counted after the move and independently of the reader. The size below shows that each
        // session has at least one press, so a tally of zero is an error for any of them.
        const QHash<qint64, qint64> in_record = presses_per_session(path);
        QCOMPARE(in_record.size(), many_sessions);

        RecordReader reader(path);
        SessionList tallied;
        connect(&reader, &RecordReader::sessions_tallied, this,
                [&](const Fetched<SessionList>& read) { tallied = read.value; });
        QSignalSpy tallied_spy(&reader, &RecordReader::sessions_tallied);
        reader.read_sessions();
        // The usual limit of wait() is five seconds, which a slow machine could need for a record
        // of this size.
        QVERIFY(tallied_spy.wait(reader_patience_ms));
        QCOMPARE(tallied.sessions.size(), std::size_t(many_sessions));
        // Listed by start: the moved session is where its start puts it.
        const std::size_t moved_at = moved_session == 1 ? many_sessions - 1 : 0;
        // With 150 sessions the moved one is at index 149 in the first row and at index 0 in the
        // second.
        QCOMPARE(tallied.sessions[moved_at].id, moved_session);
        qint64 total = 0;
        for (const SessionSummary& session : tallied.sessions) {
            QVERIFY2(session.tallied, qPrintable(QString::number(session.id)));
            // Looked up by id, because the list is no longer in id order.
            QCOMPARE(session.total.presses, in_record.value(session.id));
            total += session.total.presses;
        }
        // Catches a session listed twice in place of another: each entry would match its own
        // count, but the total would be off.
        QCOMPARE(total, many_presses);
    }

    void the_reader_reads_on_while_a_game_opens_and_writes_the_record() {
        // The window opens a record no game has open; then a game plays, checkpoints and quits,
        // rewriting pages of the file under the window's connection.
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1StringView(record_name));
        write_small_record(path);
        RecordReader reader(path);
        QSignalSpy bands_spy(&reader, &RecordReader::summaries_read);
        reader.read_sessions();
        QVERIFY(bands_spy.wait());

        // Enough rows to grow the file well beyond the pages the reader has seen so far.
        constexpr int presses_played = 20000;
        with_database(path, [](QSqlDatabase& db) {
            const QString columns = QStringLiteral(
                "session_id, pressed_utc, level, difficulty, circle_index, circle_x_px, "
                "circle_y_px, label, threshold_ms, tolerance_ms, hold_ms, error_ms, "
                "judged_right, pointer, press_dx_px, press_dy_px, stray_px, reaction_ms");
            // The journal mode is stored in the file, so the record stays in WAL mode after this
            // connection closes.
            QVERIFY(run_sql(db, QStringLiteral("PRAGMA journal_mode = WAL")));
            // Copies press 1 once for each number from 1 to 20000, all into the same session, and
            // numbers sequence on from the highest one there. The new rows get ids from 9 up,
            // because the newest so far is 8.
            QVERIFY(run_sql(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                               "SELECT i + 1 FROM n WHERE i < %1) "
                                               "INSERT INTO presses(%2, sequence) SELECT %2, "
                                               "(SELECT max(sequence) FROM presses) + n.i "
                                               "FROM presses, n WHERE presses.id = 1")
                                    .arg(presses_played)
                                    .arg(columns)));
            // Moves each new error by the press's id, up to 20008 ms, and leaves the first eight
            // ids alone. The hold moves by the same amount, so the two still agree. If these
            // presses leaked into the histogram, bins of 10 would no longer do: the range would
            // need bins of 500.
            QVERIFY(run_sql(db, QStringLiteral("UPDATE presses SET error_ms = error_ms + id, "
                                               "hold_ms = hold_ms + id WHERE id > 8")));
        });
        QVERIFY(!QFile::exists(path + "-wal")); // the game has quit

        // What the window had read stays as it was: the new presses wait for a reload.
        Fetched<ErrorHistogram> histogram;
        connect(&reader, &RecordReader::histogram_read, this,
                [&](const std::vector<qint64>&, const Fetched<ErrorHistogram>& read) {
                    histogram = read;
                });
        QSignalSpy histogram_spy(&reader, &RecordReader::histogram_read);
        // Still bounded by the list read at the start, whose newest press is 8. The width of 10
        // and the three short presses below are the answer from before the game.
        reader.read_histogram({1, 2});
        QVERIFY(histogram_spy.wait());
        QVERIFY2(histogram.ok(), qPrintable(histogram.error));
        QCOMPARE(histogram.value.bin_ms, qint64(10));
        QCOMPARE(histogram.value.labels[index_of(Label::short_press)].presses, qint64(3));

        SessionList listed;
        connect(&reader, &RecordReader::sessions_tallied, this,
                [&](const Fetched<SessionList>& read) { listed = read.value; });
        QSignalSpy tallied_spy(&reader, &RecordReader::sessions_tallied);
        // Reading the list again is the reload: it takes in the new presses and moves the limit
        // for later histograms.
        reader.read_sessions();
        QVERIFY(tallied_spy.wait());
        // The newest id is 8 + 20000, but the presses number 7 + 20000, because the ids already
        // had a gap before the copies were made.
        QCOMPARE(listed.last_press_id, qint64(8 + presses_played));
        QCOMPARE(listed.sessions[0].total.presses + listed.sessions[1].total.presses +
                     listed.sessions[2].total.presses + listed.sessions[3].total.presses,
                 qint64(7 + presses_played));
        // The record alone is left, although it is now in WAL mode and has been read again since.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{record_name});
    }

    void the_reader_reports_a_missing_record() {
        QTemporaryDir dir;
        RecordReader reader(dir.filePath(QLatin1StringView(record_name)));
        // Starts as none, a value the missing record must replace, so a signal that carried no
        // status would not pass.
        RecordProblem problem = RecordProblem::none;
        connect(&reader, &RecordReader::sessions_listed, this,
                [&](const RecordStatus& status, const Fetched<SessionList>&) {
                    problem = status.problem;
                });
        QSignalSpy spy(&reader, &RecordReader::sessions_listed);
        reader.read_sessions();
        QVERIFY(spy.wait());
        QCOMPARE(problem, RecordProblem::missing);
        // SQLite normally creates a database that is not there when it opens one. Asking for a
        // missing record must not leave an empty file behind.
        QVERIFY(!QFileInfo::exists(dir.filePath(QLatin1StringView(record_name))));
    }
};

// Written out in place of Qt's test macro because the environment has to be set before the
// application object exists. The directory is declared first and so outlives the application and
// the tests.
int main(int argc, char* argv[]) {
    const QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCoreApplication app(argc, argv);
    TestProgressRecordFile test;
    // Returns the number of failed tests, so the exit code is zero only when all have passed.
    return QTest::qExec(&test, argc, argv);
}
#include "test_progress_record_file.moc"
