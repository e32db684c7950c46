// SPDX-License-Identifier: GPL-3.0-or-later
// The built halvoro-progress run as a player or a script would run it: --help, --version,
// --csv to standard output and to files, mistakes, targets that cannot be written, and records
// it cannot read. Without a display: none of these may need one.
#include "progress/core/goals.h"
#include "progress/core/players.h"
#include "progress/core/record_file.h"
#include "progress/core/texts.h"

#include "record_fixture.h"
#include "small_record.h"

#include "file_mode.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

namespace {

constexpr int finish_ms = 60000;
// Debian's nobody and nogroup.
constexpr int nobody_id = 65534;
const QDateTime planted_mtime = QDateTime({2024, 1, 2}, {3, 4, 5}, Qt::UTC);

struct Run {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

enum class BadFile { text, truncated, newer_version, garbled_schema };

} // namespace

class TestProgressCli : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> home;
    QString record_path;

    QProcessEnvironment environment(bool display) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1StringView(name));
        if (display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home->path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // The days of --from and --to are the local time zone's.
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        return env;
    }

    // `as_nobody`: as the unprivileged user, when the tests run as root, who may read any file.
    Run run(const QStringList& arguments, const QString& directory = {},
            const QString& stdout_file = {}, bool as_nobody = false) const {
        QProcess process;
        process.setProcessEnvironment(environment(false));
        process.setWorkingDirectory(directory.isEmpty() ? home->path() : directory);
        if (!stdout_file.isEmpty())
            process.setStandardOutputFile(stdout_file);
        if (as_nobody && ::geteuid() == 0) {
            process.start(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=%1").arg(nobody_id),
                                      QStringLiteral("--regid=%1").arg(nobody_id),
                                      QStringLiteral("--clear-groups"),
                                      QStringLiteral(HALVORO_PROGRESS_PATH)} +
                              arguments);
        } else {
            process.start(QStringLiteral(HALVORO_PROGRESS_PATH), arguments);
        }
        Run result;
        if (!process.waitForFinished(finish_ms))
            return result;
        result.status = process.exitCode();
        result.exit = process.exitStatus();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    void make_bad_file(BadFile kind) {
        QDir().mkpath(QFileInfo(record_path).path());
        switch (kind) {
        case BadFile::text:
            QVERIFY(write_file(record_path, "my shopping list\n"));
            break;
        case BadFile::truncated: {
            write_small_record(record_path);
            const QByteArray whole = read_all(record_path);
            QVERIFY(write_file(record_path, whole.left(whole.size() / 2)));
            break;
        }
        case BadFile::newer_version: {
            FixtureRecord record(record_path, halvoro::layout::version + 1);
            break;
        }
        case BadFile::garbled_schema: {
            // A table's text garbled into an unfinished quote over several lines: SQLite quotes
            // it whole in its complaint.
            write_small_record(record_path);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                            QStringLiteral("garbling"));
                db.setDatabaseName(record_path);
                QVERIFY(db.open());
                QVERIFY(run_sql(db, QStringLiteral("PRAGMA writable_schema = ON")));
                QVERIFY(run_sql(db, QStringLiteral("UPDATE sqlite_schema SET sql = "
                                                   "'CREATE TABLE presses(id, x DEFAULT ''a' || "
                                                   "char(10) || 'b' || char(10) || 'c' || "
                                                   "char(10) || 'd' WHERE name = 'presses'")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("garbling"));
            break;
        }
        }
        QFile file(record_path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(planted_mtime, QFileDevice::FileModificationTime));
    }

private slots:
    void init() {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        record_path = home->filePath(QStringLiteral("data/halvoro/practice.sqlite"));
    }

    void help_and_version_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        const QByteArray help =
            "Usage: halvoro-progress [--record FILE] [--csv FILE | --sessions-csv FILE]\n"
            "                        [--player NAME] [--from DAY] [--to DAY]\n"
            "                        [--difficulty LIST] [--pointer LIST]\n"
            "Shows your Halvoro practice: every session, your hold errors and your progress.\n"
            "\n"
            "  --csv FILE           write every recorded press to FILE as CSV (- for\n"
            "                       standard output) and exit without opening a window\n"
            "  --sessions-csv FILE  the same, one row per session\n"
            "  --player NAME        export only this player's sessions and presses\n"
            "  --from DAY, --to DAY export or report only the sessions of these days,\n"
            "                       YYYY-MM-DD, both included, in the local time zone\n"
            "  --difficulty LIST    only the sessions of these difficulties, by commas:\n"
            "                       easy, normal, hard\n"
            "  --pointer LIST       only the presses made with these, by commas: mouse,\n"
            "                       touch, pen (with --csv and --report)\n"
            "  --list-players       list the players, the last to practise first: name,\n"
            "                       sessions and the newest session's start (UTC), by tabs\n"
            "  --record FILE        read FILE instead of your practice record, such as one\n"
            "                       the game set aside as damaged; it is never changed\n"
            "  --delete-all --yes   delete every recorded session and press for good, as\n"
            "                       Delete all in the settings does, and exit without\n"
            "                       opening a window; a game that is running keeps playing\n"
            "                       and recording. Without --yes nothing is deleted\n"
            "  --delete-player NAME --yes\n"
            "                       delete one player with all their sessions, presses and\n"
            "                       device tests for good; a game playing as them goes on\n"
            "                       and records them as a new player of that name\n"
            "  --set-goal NAME --kind short|long [--right N] [--spread M]\n"
            "                       set a player's goal for short or long presses: at least\n"
            "                       N % judged right (0 to 100) and a spread under M ms (1 to\n"
            "                       10000); a figure left out has no goal, and with neither\n"
            "                       the kind's goal is cleared\n"
            "  --report FILE.pdf    write a report of the practice as a PDF and exit,\n"
            "                       with --player NAME for one player's, and the filters\n"
            "                       above for some of it\n"
            "  --init-server[=LINE] as the server's administrator: make or upgrade the\n"
            "                       record's tables and its two roles on the clinic's\n"
            "                       PostgreSQL server LINE names (else halvoro.conf's\n"
            "                       [record] server), and exit\n"
            "  --help               show this help and exit\n"
            "  --version            show the version and exit\n"
            "\n"
            "A CSV file is readable by you alone, like the record, and starts with a UTF-8\n"
            "byte order mark for spreadsheet programs; standard output gets plain CSV.\n"
            "The practice record is read from HOME/data/halvoro/practice.sqlite; it changes only "
            "when you delete it\n"
            "in the settings or with --delete-all. The settings are kept in "
            "HOME/config/halvoro/halvoro.conf.\n";
        QTest::newRow("--help") << QStringList{"--help"} << help;
        QTest::newRow("-h") << QStringList{"-h"} << help;
        QTest::newRow("help before a mistake") << QStringList{"--help", "--bogus"} << help;
        QTest::newRow("--version")
            << QStringList{"--version"} << QByteArray("halvoro-progress " HALVORO_VERSION "\n");
    }
    void help_and_version() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);
        const Run result = run(arguments);
        QCOMPARE(result.exit, QProcess::NormalExit);
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, QByteArray(out).replace("HOME", home->path().toUtf8()));
        QCOMPARE(result.err, QByteArray());
        QVERIFY(!QFile::exists(record_path)); // asking for help creates nothing
    }
    void help_follows_the_games_language() {
        QVERIFY(write_file(home->filePath(QStringLiteral("lang.json")), "{\"lang\": \"zh\"}"));
        const Run result = run({"--help"});
        QCOMPARE(result.status, 0);
        QVERIFY2(result.out.startsWith("\xE7\x94\xA8\xE6\xB3\x95\xEF\xBC\x9A" // 用法：
                                       "halvoro-progress [--record "),
                 result.out.constData());
    }

    void the_whole_record_as_csv_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file"); // empty: standard output
        QTest::newRow("standard output") << QStringList{"--csv", "-"} << QString();
        QTest::newRow("a file") << QStringList{"--csv", "out.csv"} << "out.csv";
        QTest::newRow("a file after =") << QStringList{"--csv=out.csv"} << "out.csv";
        QTest::newRow("a file in another directory")
            << QStringList{"--csv", "sub/x.csv"} << "sub/x.csv";
    }
    void the_whole_record_as_csv() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QDir().mkpath(QFileInfo(record_path).path());
        write_small_record(record_path);
        QDir(home->path()).mkpath(QStringLiteral("sub"));
        const Run result = run(arguments);
        QCOMPARE(result.exit, QProcess::NormalExit);
        QCOMPARE(result.status, 0);
        QCOMPARE(result.err, QByteArray());
        if (file.isEmpty()) {
            QCOMPARE(result.out, small_record_csv);
        } else {
            QCOMPARE(result.out, QByteArray());
            // A file, for a spreadsheet: the byte order mark, and private; standard output,
            // for scripts, is plain.
            QCOMPARE(read_all(home->filePath(file)), QByteArray("\xEF\xBB\xBF") + small_record_csv);
            QCOMPARE(mode_of(home->filePath(file)), owner_only);
        }
    }
    // The command line reads the file, never the clinic's server halvoro.conf names, and says so
    // when it reads the player's own record while one is named.
    void a_named_server_is_said_and_left_alone_data() {
        QTest::addColumn<bool>("server_named");
        QTest::addColumn<bool>("own_record"); // or one named on the command line
        QTest::addColumn<bool>("said");
        QTest::newRow("server, own record") << true << true << true;
        QTest::newRow("server, a record named") << true << false << false;
        QTest::newRow("no server") << false << true << false;
    }
    void a_named_server_is_said_and_left_alone() {
        QFETCH(bool, server_named);
        QFETCH(bool, own_record);
        QFETCH(bool, said);
        QDir().mkpath(QFileInfo(record_path).path());
        write_small_record(record_path);
        const QString settings = home->filePath(QStringLiteral("config/halvoro/halvoro.conf"));
        QDir().mkpath(QFileInfo(settings).path());
        // A server nobody answers at: reading it would fail, and say so.
        QVERIFY(write_file(settings, server_named ? QByteArray("[record]\nserver = host=/nowhere"
                                                               " dbname=halvoro\n")
                                                  : QByteArray()));
        QStringList arguments{QStringLiteral("--csv"), QStringLiteral("-")};
        if (!own_record)
            arguments << QStringLiteral("--record") << record_path;
        const Run result = run(arguments);
        QFile::remove(settings);
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, small_record_csv);
        QCOMPARE(result.err, said ? (QString(halvoro::progress::english_texts
                                                 [halvoro::progress::Text::cli_not_the_server])
                                         .arg(QDir::toNativeSeparators(record_path)) +
                                     u'\n')
                                        .toUtf8()
                                  : QByteArray());
    }
    void the_sessions_as_csv_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file"); // empty: standard output
        QTest::newRow("standard output") << QStringList{"--sessions-csv", "-"} << QString();
        QTest::newRow("a file after =") << QStringList{"--sessions-csv=s.csv"} << "s.csv";
    }
    void the_sessions_as_csv() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QDir().mkpath(QFileInfo(record_path).path());
        write_small_record(record_path);
        const QByteArray sessions =
            "session_id,player,started_utc,ended_utc,difficulty,levels_completed,presses,"
            "stray_presses,ended_cleanly\r\n"
            "1,\"Ana \"\"Quick\"\", Jr.\",2026-03-01T09:00:00.000Z,,normal,1,0,0,0\r\n"
            "2,\"\xE5\xB0\x8F\xE6\x98\x8E\nLi\",2026-03-01T22:30:00.000Z,,hard,2,0,0,0\r\n"
            "3,\"Ana \"\"Quick\"\", Jr.\",2026-03-02T23:30:00.000Z,,easy,0,0,0,0\r\n"
            "4,\"\xE5\xB0\x8F\xE6\x98\x8E\nLi\",2026-03-03T08:00:00.000Z,,easy,0,0,0,0\r\n";
        const Run result = run(arguments);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.status, 0);
        if (file.isEmpty()) {
            QCOMPARE(result.out, sessions);
        } else {
            QCOMPARE(result.out, QByteArray());
            QCOMPARE(read_all(home->filePath(file)), QByteArray("\xEF\xBB\xBF") + sessions);
        }
    }

    // The filters choose the rows as the window's do (test_progress_csv holds every case).
    void filters_choose_the_exported_rows_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("per_session");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("the pen") << QStringList{"--csv", "-", "--pointer", "pen"} << false
                                 << QList<int>{5, 6};
        QTest::newRow("mouse and touch screen, normal")
            << QStringList{"--csv=-", "--pointer=touch,mouse", "--difficulty=normal"} << false
            << QList<int>{1, 2, 3, 4};
        QTest::newRow("a player's easy sessions")
            << QStringList{"--sessions-csv", "-",   "--player", "ana \"quick\", jr.",
                           "--difficulty",   "easy"}
            << true << QList<int>{3};
        QTest::newRow("some days, in UTC")
            << QStringList{"--sessions-csv", "-", "--from", "2026-03-01", "--to", "2026-03-02"}
            << true << QList<int>{1, 2, 3};
    }
    void filters_choose_the_exported_rows() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, per_session);
        QFETCH(QList<int>, rows);
        QDir().mkpath(QFileInfo(record_path).path());
        write_small_record(record_path);
        const Run result = run(arguments);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, rows_of(per_session ? small_sessions_csv : small_record_csv, rows));
    }

    void another_record_is_read_and_left_as_it_was() {
        // A record the game set aside, given by name: read like the player's own, never changed.
        const QString aside =
            home->filePath(QStringLiteral("practice.sqlite.corrupt-20260301T100000.000Z"));
        write_small_record(aside);
        {
            QFile file(aside);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(planted_mtime, QFileDevice::FileModificationTime));
        }
        const QByteArray before = read_all(aside);
        const Run result = run({"--record", aside, "--csv", "-"});
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, small_record_csv);
        QCOMPARE(read_all(aside), before);
        QCOMPARE(QFileInfo(aside).lastModified().toUTC(), planted_mtime);
        QVERIFY(!QFile::exists(record_path)); // the player's own is not made
    }

    void no_record_yet_is_the_header_alone() {
        const Run result = run({"--csv", "-"});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, small_record_csv.left(small_record_csv.indexOf("\r\n") + 2));
        QVERIFY(!QFile::exists(record_path));
    }

    void a_record_in_a_folder_it_may_only_read() {
        // A record shared with a therapist, or on a read-only mount: the reader may read the
        // file but make nothing beside it, so SQLite must not need to.
        if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root, and setpriv (util-linux) is missing to run as nobody");
        const QString folder = QFileInfo(record_path).path();
        QDir().mkpath(folder);
        write_small_record(record_path);
        QVERIFY(!QFile::exists(record_path + "-wal")); // closed, as a game leaves it
        const QFileDevice::Permissions readable =
            QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const QFileDevice::Permissions enterable =
            readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(record_path, readable));
        for (QString dir = folder; dir.startsWith(home->path()); dir = QFileInfo(dir).path()) {
            QVERIFY(QFile::setPermissions(dir, enterable));
            if (dir == home->path())
                break;
        }
        const QByteArray before = read_all(record_path);

        const Run result = run({"--csv", "-"}, QDir::rootPath(), {}, true);

        for (QString dir = folder; dir.startsWith(home->path()); dir = QFileInfo(dir).path()) {
            QFile::setPermissions(dir, enterable | QFileDevice::WriteOwner);
            if (dir == home->path())
                break;
        }
        QCOMPARE(result.exit, QProcess::NormalExit);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, small_record_csv);
        QCOMPARE(read_all(record_path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"practice.sqlite"});
    }

    void mistakes_say_so_in_one_line_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("unknown option") << QStringList{"--bogus"}
                                        << QByteArray("halvoro-progress: unknown option --bogus "
                                                      "(see --help)\n");
        QTest::newRow("no file") << QStringList{"--csv"}
                                 << QByteArray("halvoro-progress: --csv needs a file name, or - "
                                               "for standard output\n");
        QTest::newRow("an empty file name") << QStringList{"--csv="}
                                            << QByteArray("halvoro-progress: --csv needs a file "
                                                          "name, or - for standard output\n");
        QTest::newRow("twice") << QStringList{"--csv", "a.csv", "--csv", "b.csv"}
                               << QByteArray("halvoro-progress: --csv is given more than once\n");
        const QByteArray needs_yes("halvoro-progress: nothing was deleted; --delete-all deletes "
                                   "every record for good, so it needs --yes as well\n");
        QTest::newRow("a delete without --yes") << QStringList{"--delete-all"} << needs_yes;
        QTest::newRow("--yes alone")
            << QStringList{"--yes"}
            << QByteArray(
                   "halvoro-progress: --yes only confirms --delete-all or --delete-player\n");
        QTest::newRow("a player's delete without --yes")
            << QStringList{"--delete-player", "Ana"}
            << QByteArray("halvoro-progress: nothing was deleted; --delete-player deletes that "
                          "player's records for good, so it needs --yes as well\n");
        QTest::newRow("a player without an export")
            << QStringList{"--player", "Ana"}
            << QByteArray("halvoro-progress: --player goes with --csv or --sessions-csv\n");
        QTest::newRow("a player without a name")
            << QStringList{"--csv", "-", "--player=  "}
            << QByteArray("halvoro-progress: --player needs a player's name\n");
        QTest::newRow("two players")
            << QStringList{"--csv", "-", "--player", "A", "--player", "B"}
            << QByteArray("halvoro-progress: --player is given more than once\n");
        QTest::newRow("a player's delete and the whole delete")
            << QStringList{"--delete-all", "--delete-player", "Ana", "--yes"}
            << QByteArray("halvoro-progress: --delete-all and --delete-player cannot be given "
                          "together\n");
        QTest::newRow("a player's delete of another record")
            << QStringList{"--record", "other.sqlite", "--delete-player", "Ana", "--yes"}
            << QByteArray("halvoro-progress: --record and --delete-player cannot be given "
                          "together\n");
        QTest::newRow("the list and an export")
            << QStringList{"--list-players", "--csv", "-"}
            << QByteArray("halvoro-progress: --csv and --list-players cannot be given together\n");
        QTest::newRow("a delete and a CSV")
            << QStringList{"--delete-all", "--yes", "--csv", "-"}
            << QByteArray("halvoro-progress: --csv and --delete-all cannot be given together\n");
        QTest::newRow("a delete and a sessions CSV")
            << QStringList{"--sessions-csv", "-", "--yes", "--delete-all"}
            << QByteArray("halvoro-progress: --sessions-csv and --delete-all cannot be given "
                          "together\n");
        QTest::newRow("a delete of another record")
            << QStringList{"--record", "other.sqlite", "--delete-all", "--yes"}
            << QByteArray("halvoro-progress: --record and --delete-all cannot be given together\n");
        QTest::newRow("a delete twice")
            << QStringList{"--delete-all", "--yes", "--delete-all"}
            << QByteArray("halvoro-progress: --delete-all is given more than once\n");
        QTest::newRow("sessions without a file")
            << QStringList{"--sessions-csv"}
            << QByteArray("halvoro-progress: --sessions-csv needs a file name, or - for "
                          "standard output\n");
        QTest::newRow("both exports")
            << QStringList{"--csv", "a.csv", "--sessions-csv", "b.csv"}
            << QByteArray("halvoro-progress: give --csv or --sessions-csv, not both\n");
        QTest::newRow("a record without a file")
            << QStringList{"--record="}
            << QByteArray("halvoro-progress: --record needs a file name\n");
        const QByteArray needs_kind(
            "halvoro-progress: --set-goal needs --kind short or --kind long\n");
        QTest::newRow("a goal without its kind")
            << QStringList{"--set-goal", "Ana", "--right", "90"} << needs_kind;
        QTest::newRow("a goal of no known kind")
            << QStringList{"--set-goal", "Ana", "--kind", "medium"} << needs_kind;
        QTest::newRow("a share past all")
            << QStringList{"--set-goal", "Ana", "--kind", "long", "--right", "101"}
            << QByteArray("halvoro-progress: --right needs a whole number from 0 to 100\n");
        QTest::newRow("a spread of nothing")
            << QStringList{"--set-goal", "Ana", "--kind", "long", "--spread=0"}
            << QByteArray("halvoro-progress: --spread needs a whole number from 1 to 10000\n");
        QTest::newRow("a spread in words")
            << QStringList{"--set-goal", "Ana", "--kind", "long", "--spread", "fast"}
            << QByteArray("halvoro-progress: --spread needs a whole number from 1 to 10000\n");
        QTest::newRow("a goal's figure alone")
            << QStringList{"--right", "90"}
            << QByteArray("halvoro-progress: --right goes with --set-goal\n");
        QTest::newRow("a goal and an export")
            << QStringList{"--set-goal", "Ana", "--kind", "long", "--csv", "-"}
            << QByteArray("halvoro-progress: --csv and --set-goal cannot be given together\n");
        QTest::newRow("a goal and a player's export")
            << QStringList{"--csv", "-", "--player", "Ana", "--set-goal", "Bo"}
            << QByteArray("halvoro-progress: --player and --set-goal cannot be given "
                          "together\n");
        QTest::newRow("a goal of another record")
            << QStringList{"--record", "other.sqlite", "--set-goal", "Ana", "--kind", "short"}
            << QByteArray("halvoro-progress: --record and --set-goal cannot be given "
                          "together\n");
        QTest::newRow("a filter without an export")
            << QStringList{"--pointer", "pen"}
            << QByteArray("halvoro-progress: --pointer goes with --csv, --sessions-csv or "
                          "--report\n");
        QTest::newRow("days without an export")
            << QStringList{"--to=2026-03-01", "--from", "2026-02-01"}
            << QByteArray("halvoro-progress: --from goes with --csv, --sessions-csv or --report\n");
        QTest::newRow("pointers of sessions")
            << QStringList{"--sessions-csv", "-", "--pointer", "pen"}
            << QByteArray("halvoro-progress: --pointer chooses presses: it goes with --csv or "
                          "--report, not with --sessions-csv\n");
        QTest::newRow("an unknown pointer")
            << QStringList{"--csv", "-", "--pointer", "mouse,finger"}
            << QByteArray("halvoro-progress: --pointer finger is not mouse, touch or pen\n");
        QTest::newRow("a pointer's name in capitals")
            << QStringList{"--csv", "-", "--pointer=Pen"}
            << QByteArray("halvoro-progress: --pointer Pen is not mouse, touch or pen\n");
        QTest::newRow("an unknown difficulty")
            << QStringList{"--csv", "-", "--difficulty", "easy,expert"}
            << QByteArray("halvoro-progress: --difficulty expert is not easy, normal or hard\n");
        QTest::newRow("an empty difficulty in a list")
            << QStringList{"--csv", "-", "--difficulty", "easy,"}
            << QByteArray("halvoro-progress: --difficulty easy, is not easy, normal or hard\n");
        QTest::newRow("no difficulty")
            << QStringList{"--csv", "-", "--difficulty="}
            << QByteArray("halvoro-progress: --difficulty needs a value (see --help)\n");
        QTest::newRow("no pointer")
            << QStringList{"--csv", "-", "--pointer"}
            << QByteArray("halvoro-progress: --pointer needs a value (see --help)\n");
        QTest::newRow("pointers twice")
            << QStringList{"--csv", "-", "--pointer", "pen", "--pointer", "mouse"}
            << QByteArray("halvoro-progress: --pointer is given more than once\n");
        QTest::newRow("a day the month lacks")
            << QStringList{"--csv", "-", "--from", "2026-02-30"}
            << QByteArray("halvoro-progress: --from 2026-02-30 is not a day (YYYY-MM-DD)\n");
        QTest::newRow("days backwards")
            << QStringList{"--sessions-csv", "-", "--from", "2026-03-02", "--to", "2026-03-01"}
            << QByteArray("halvoro-progress: --from 2026-03-02 is after --to 2026-03-01\n");
        QTest::newRow("an argument") << QStringList{"practice.sqlite"}
                                     << QByteArray("halvoro-progress: unexpected argument "
                                                   "practice.sqlite (see --help)\n");
    }
    void mistakes_say_so_in_one_line() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        const Run result = run(arguments);
        QCOMPARE(result.exit, QProcess::NormalExit);
        QCOMPARE(result.status, 2);
        QCOMPARE(result.err, err);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(QDir(home->path()).entryList(QDir::Files), QStringList());
    }

    // A script's delete: only with --yes, every session and press gone, the players kept, and a
    // delete without --yes leaves the file byte for byte as it was.
    void a_delete_from_the_command_line_needs_yes_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("without --yes") << false;
        QTest::newRow("with --yes") << true;
    }
    void a_delete_from_the_command_line_needs_yes() {
        QFETCH(bool, confirmed);
        QDir().mkpath(QFileInfo(record_path).path());
        write_small_record(record_path);
        // Sessions, presses and players in the file, read apart from the program under test.
        const auto table_counts = [this] {
            QList<int> counts;
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
                db.setDatabaseName(record_path);
                QSqlQuery query(db);
                if (db.open() &&
                    query.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM sessions),"
                                              " (SELECT COUNT(*) FROM presses),"
                                              " (SELECT COUNT(*) FROM players)")) &&
                    query.next())
                    counts = {query.value(0).toInt(), query.value(1).toInt(),
                              query.value(2).toInt()};
            }
            QSqlDatabase::removeDatabase(QStringLiteral("check"));
            return counts;
        };
        const QList<int> counts_before = table_counts();
        QCOMPARE(counts_before.mid(0, 2), (QList<int>{4, 8}));
        const int players_before = counts_before.value(2);
        QVERIFY(players_before > 0);
        const QByteArray before = read_all(record_path);
        const QStringList arguments =
            confirmed ? QStringList{"--yes", "--delete-all"} : QStringList{"--delete-all"};
        const Run result = run(arguments);
        QCOMPARE(result.exit, QProcess::NormalExit);
        if (!confirmed) {
            QCOMPARE(result.status, 2);
            QCOMPARE(result.out, QByteArray());
            QCOMPARE(result.err.count('\n'), 1);
            QVERIFY(result.err.startsWith("halvoro-progress: nothing was deleted;"));
            QCOMPARE(read_all(record_path), before);
            return;
        }
        QCOMPARE(result.status, 0);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.out, "halvoro-progress: deleted 4 sessions and 8 presses from " +
                                 record_path.toUtf8() + '\n');
        const Run csv = run({"--csv", "-"});
        QCOMPARE(csv.status, 0);
        QCOMPARE(csv.out, small_record_csv.left(small_record_csv.indexOf("\r\n") + 2));
        // The players stay: a running game's next session refers to its player.
        QCOMPARE(table_counts(), (QList<int>{0, 0, players_before}));
        // No record at all: nothing to delete, and no file made.
        QVERIFY(QFile::remove(record_path));
        const Run again = run(arguments);
        QCOMPARE(again.status, 0);
        QVERIFY(!QFile::exists(record_path));
    }

    // A person's right to their own data: their players listed, one player's presses and sessions
    // exported with their name in every row, and one player deleted with all that is theirs,
    // only with --yes, the others untouched.
    void one_players_data_from_the_command_line() {
        QDir().mkpath(QFileInfo(record_path).path());
        write_small_record(record_path);
        const Run listed = run({"--list-players"});
        QCOMPARE(listed.status, 0);
        QCOMPARE(listed.err, QByteArray());
        QCOMPARE(listed.out,
                 QByteArray("\xE5\xB0\x8F\xE6\x98\x8E\nLi\t2\t2026-03-03T08:00:00.000Z\n"
                            "Ana \"Quick\", Jr.\t2\t2026-03-02T23:30:00.000Z\n"
                            "\t0\t\n"));

        const Run presses = run({"--csv", "-", "--player", "ana \"QUICK\", jr."});
        QCOMPARE(presses.status, 0);
        QCOMPARE(presses.err, QByteArray());
        const QList<QByteArray> rows = presses.out.split('\n');
        QCOMPARE(rows.size(), 6); // the header, four presses and the empty end
        for (int row = 1; row <= 4; ++row)
            QVERIFY2(
                rows[row].startsWith(QByteArray::number(row) + ",1,\"Ana \"\"Quick\"\", Jr.\","),
                rows[row].constData());
        const Run sessions = run({"--sessions-csv=-", "--player=Ana \"Quick\", Jr."});
        QCOMPARE(sessions.status, 0);
        QCOMPARE(sessions.out.count("\"Ana \"\"Quick\"\", Jr.\""), 2);
        QCOMPARE(sessions.out.count("\r\n"), 3);

        const Run nobody = run({"--csv", "-", "--player", "Bea"});
        QCOMPARE(nobody.status, 1);
        QCOMPARE(nobody.out, QByteArray());
        QCOMPARE(nobody.err, "halvoro-progress: no player is called \xE2\x80\x9C"
                             "Bea\xE2\x80\x9D in " +
                                 record_path.toUtf8() + '\n');

        const Run deleted = run({"--delete-player", "Ana \"Quick\", Jr.", "--yes"});
        QCOMPARE(deleted.status, 0);
        QCOMPARE(deleted.err, QByteArray());
        QCOMPARE(deleted.out, "halvoro-progress: deleted the player \xE2\x80\x9C"
                              "Ana \"Quick\", "
                              "Jr.\xE2\x80\x9D, 2 sessions and 4 presses from " +
                                  record_path.toUtf8() + '\n');
        QVERIFY(!read_all(record_path).contains("Quick"));
        const Run after = run({"--list-players"});
        QCOMPARE(after.out, QByteArray("\xE5\xB0\x8F\xE6\x98\x8E\nLi\t2\t2026-03-03T08:00:00.000Z\n"
                                       "\t0\t\n"));
        const Run again = run({"--delete-player", "Ana \"Quick\", Jr.", "--yes"});
        QCOMPARE(again.status, 1);
    }

    // A therapist's goal from a script: set, replaced, cleared, and refused for nobody.
    void goals_from_the_command_line() {
        QDir().mkpath(QFileInfo(record_path).path());
        write_small_record(record_path);
        const QString name = QStringLiteral("Ana \"Quick\", Jr.");
        const Run set = run({"--set-goal", "ana \"quick\", jr.", "--kind", "long", "--right", "90",
                             "--spread=150"});
        QCOMPARE(set.err, QByteArray());
        QCOMPARE(set.status, 0);
        QCOMPARE(set.out, QByteArray("halvoro-progress: Long presses of \xE2\x80\x9C"
                                     "Ana \"Quick\", Jr.\xE2\x80\x9D: the goal is now at least "
                                     "90 % right; spread under 150 ms\n"));
        const Run spread_only = run({"--set-goal", name, "--kind=short", "--spread", "200"});
        QCOMPARE(spread_only.status, 0);
        QVERIFY(spread_only.out.endsWith("the goal is now spread under 200 ms\n"));
        const auto kept = [&] {
            const RecordConnection record(record_path);
            const auto player = find_player(record.database(), name).value;
            return player ? fetch_goals(record.database(), player->id).value : PlayerGoals{};
        };
        PlayerGoals goals = kept();
        QCOMPARE(goals[1].share_right_percent, std::optional(90));
        QCOMPARE(goals[1].spread_ms, std::optional(150));
        QCOMPARE(goals[0].share_right_percent, std::nullopt);
        QCOMPARE(goals[0].spread_ms, std::optional(200));

        const Run cleared = run({"--set-goal", name, "--kind", "long"});
        QCOMPARE(cleared.status, 0);
        QCOMPARE(cleared.out, QByteArray("halvoro-progress: Long presses of \xE2\x80\x9C"
                                         "Ana \"Quick\", Jr.\xE2\x80\x9D: no goal now\n"));
        goals = kept();
        QVERIFY(!goals[1].any());
        QVERIFY(goals[0].any());

        const Run nobody = run({"--set-goal", "Bea", "--kind", "long", "--right", "90"});
        QCOMPARE(nobody.status, 1);
        QCOMPARE(nobody.out, QByteArray());
        QCOMPARE(nobody.err, "halvoro-progress: no player is called \xE2\x80\x9C"
                             "Bea\xE2\x80\x9D in " +
                                 record_path.toUtf8() + '\n');
    }

    void a_target_that_cannot_be_written_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stdout_file");
        QTest::addColumn<QByteArray>("err_start");
        QTest::newRow("missing directory")
            << QStringList{"--csv", "/nonexistent-halvoro-dir/out.csv"} << QString()
            << QByteArray("halvoro-progress: cannot write /nonexistent-halvoro-dir/out.csv: ");
        QTest::newRow("a full disk") << QStringList{"--csv", "/dev/full"} << QString()
                                     << QByteArray("halvoro-progress: cannot write /dev/full: ");
        QTest::newRow("standard output on a full disk")
            << QStringList{"--csv", "-"} << QStringLiteral("/dev/full")
            << QByteArray("halvoro-progress: cannot write standard output: No space left on "
                          "device\n");
    }
    void a_target_that_cannot_be_written() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stdout_file);
        QFETCH(QByteArray, err_start);
        QDir().mkpath(QFileInfo(record_path).path());
        write_small_record(record_path);
        const Run result = run(arguments, {}, stdout_file);
        QCOMPARE(result.exit, QProcess::NormalExit);
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.startsWith(err_start), result.err.constData());
        QCOMPARE(result.err.count('\n'), 1);
        QVERIFY(result.err.endsWith('\n'));
    }

    void a_file_size_limit_is_named() {
        // A quota or `ulimit -f` stops the file part-way: the message says what the system says.
        QDir().mkpath(QFileInfo(record_path).path());
        write_small_record(record_path);
        QProcess process;
        process.setProcessEnvironment(environment(false));
        process.setWorkingDirectory(home->path());
        process.setChildProcessModifier([] {
            constexpr rlim_t limit_bytes = 512; // less than the small record's CSV
            const rlimit limit{limit_bytes, limit_bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN); // a failed write instead of the end of the program
        });
        process.start(QStringLiteral(HALVORO_PROGRESS_PATH), {"--csv", "out.csv"});
        QVERIFY(process.waitForFinished(finish_ms));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardError(),
                 QByteArray("halvoro-progress: cannot write out.csv: File too large\n"));
        QVERIFY(!QFile::exists(home->filePath(QStringLiteral("out.csv"))));
    }

    void records_that_cannot_be_read_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("err_part");
        QTest::newRow("not a database") << int(BadFile::text) << QByteArray("not a database");
        QTest::newRow("cut in half") << int(BadFile::truncated) << QByteArray("malformed");
        QTest::newRow("newer version")
            << int(BadFile::newer_version)
            << QStringLiteral("newer version of Halvoro (record version %1; this program reads "
                              "version %2)")
                   .arg(halvoro::layout::version + 1)
                   .arg(halvoro::layout::version)
                   .toUtf8();
        QTest::newRow("a garbled schema, on one line")
            << int(BadFile::garbled_schema) << QByteArray("malformed database schema (presses)");
    }
    void records_that_cannot_be_read() {
        QFETCH(int, kind);
        QFETCH(QByteArray, err_part);
        make_bad_file(BadFile(kind));
        const QByteArray before = read_all(record_path);
        const QStringList beside = QDir(QFileInfo(record_path).path()).entryList(QDir::Files);

        const Run csv = run({"--csv", "out.csv"});
        QCOMPARE(csv.exit, QProcess::NormalExit);
        QCOMPARE(csv.status, 1);
        QVERIFY2(csv.err.startsWith("halvoro-progress: ") && csv.err.contains(err_part) &&
                     csv.err.contains(record_path.toUtf8()) && csv.err.count('\n') == 1,
                 csv.err.constData());
        QVERIFY(!QFile::exists(home->filePath(QStringLiteral("out.csv"))));
        // Nor does the delete touch a record it cannot read.
        const Run erase = run({"--delete-all", "--yes"});
        QCOMPARE(erase.status, 1);
        QVERIFY2(erase.err.startsWith("halvoro-progress: ") && erase.err.contains(err_part) &&
                     erase.err.count('\n') == 1,
                 erase.err.constData());
        QCOMPARE(erase.out, QByteArray());

        // The window shows the same sentence, says it on standard error too, and ends well.
        QProcess window;
        window.setProcessEnvironment(environment(true));
        window.setWorkingDirectory(home->path());
        window.setReadChannel(QProcess::StandardError);
        window.start(QStringLiteral(HALVORO_PROGRESS_PATH), QStringList());
        QVERIFY(window.waitForStarted(finish_ms));
        QByteArray err;
        while (!err.contains(err_part) && window.waitForReadyRead(finish_ms))
            err += window.readAllStandardError();
        QVERIFY2(err.contains(err_part), err.constData());
        ::kill(pid_t(window.processId()), SIGTERM);
        QVERIFY(window.waitForFinished(finish_ms));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);

        QCOMPARE(read_all(record_path), before);
        QCOMPARE(QFileInfo(record_path).lastModified().toUTC(), planted_mtime);
        QCOMPARE(QDir(QFileInfo(record_path).path()).entryList(QDir::Files), beside);
    }
};

QTEST_GUILESS_MAIN(TestProgressCli)
#include "test_progress_cli.moc"
