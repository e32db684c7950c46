// SPDX-License-Identifier: GPL-3.0-or-later
// The record never costs the player anything and never loses what it has: a directory or file it
// cannot use, a damaged file, a newer one, a lock held by another program, a full disk, and two
// games writing at once. Each fault case runs a child game and reads its standard streams.
#include "record/record_file.h"
#include "record/record_problem.h"
#include "record/record_schema.h"
#include "record/sqlite_practice_log.h"

#include "record_kit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <poll.h>
#include <semaphore>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace halvoro {

namespace {

using namespace std::chrono_literals;

constexpr auto no_record_prefix = "halvoro: no practice record is kept: ";
constexpr auto set_aside_prefix = "halvoro: the practice record ";
constexpr int child_presses = 5; // what the "play" child records
constexpr int read_only_disk_kib = 64;
constexpr int game_limit_ms = 60'000;

enum class Setup {
    dir_is_a_file,
    dir_below_a_file,
    read_only_dir,
    read_only_file_system,
    not_a_database,
    cut_in_half,
    cut_to_its_header,
    newer_version,
    another_programs_database,
    locked_exclusively,
    no_sql_driver,
};

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A record of a session with `presses` presses, closed as a game closes it.
void make_record(const QString& dir, int presses) {
    SqlitePracticeLog log(dir, QString::fromLatin1(test_log_version));
    log.start_session({QStringLiteral("en"), QStringLiteral("hard"), {}, {}});
    for (int i = 0; i < presses; ++i)
        log.record_judgment(numbered_judgment(1, i));
    log.end_session();
    log.close();
}

// Mounts a small tmpfs for one scope: a disk that really fills, or one that cannot be written at
// all. Needs root (CAP_SYS_ADMIN).
class SmallDisk {
public:
    SmallDisk(const QString& where, int kib, bool read_only = false)
        : where_(QFile::encodeName(where)) {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
        mounted_ = ::mount("tmpfs", where_.constData(), "tmpfs", read_only ? MS_RDONLY : 0,
                           options.constData()) == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted_)
            ::umount2(where_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QByteArray where_;
    bool mounted_ = false;
};

// Tells when any program next closes a file: a game whose try at opening the record failed
// closes it before it tries again. The kernel queues the event, so none is missed while this
// program does something else.
class CloseWatch {
public:
    explicit CloseWatch(const QString& path) : fd_(::inotify_init1(IN_CLOEXEC)) {
        watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(),
                                                    IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) >= 0;
    }
    CloseWatch(const CloseWatch&) = delete;
    CloseWatch& operator=(const CloseWatch&) = delete;
    ~CloseWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return watching_; }
    // Waits for the first close since the watch began; false when none came within `limit_ms`.
    bool wait_for_close(int limit_ms) const {
        pollfd ready{fd_, POLLIN, 0};
        return watching_ && ::poll(&ready, 1, limit_ms) == 1;
    }

private:
    int fd_;
    bool watching_ = false;
};

} // namespace

} // namespace halvoro

Q_DECLARE_METATYPE(halvoro::Setup)

namespace halvoro {

class TestRecordFaults : public QObject {
    Q_OBJECT

private slots:
    void fault_leaves_play_alone_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("words");  // in the one line on standard error
        QTest::addColumn<bool>("set_aside"); // else left untouched, and no record kept
        QTest::newRow("directory is a file")
            << Setup::dir_is_a_file << "is not a directory" << false;
        QTest::newRow("directory below a file")
            << Setup::dir_below_a_file << "is not a directory" << false;
        QTest::newRow("read-only directory") << Setup::read_only_dir << "cannot write in" << false;
        QTest::newRow("read-only file system")
            << Setup::read_only_file_system << "cannot write in" << false;
        QTest::newRow("not a database") << Setup::not_a_database << "is damaged" << true;
        QTest::newRow("cut in half") << Setup::cut_in_half << "is damaged" << true;
        QTest::newRow("cut to its header") << Setup::cut_to_its_header << "is damaged" << true;
        QTest::newRow("newer version") << Setup::newer_version << "newer version" << false;
        QTest::newRow("another program's database")
            << Setup::another_programs_database << "another program's database" << false;
        QTest::newRow("no SQLite driver") << Setup::no_sql_driver << "QSQLITE" << false;
        QTest::newRow("locked beyond the busy timeout")
            << Setup::locked_exclusively << "locked by another program" << false;
    }
    void fault_leaves_play_alone() {
        QFETCH(Setup, setup);
        QFETCH(QString, words);
        QFETCH(bool, set_aside);
        const QTemporaryDir base;
        QString dir = base.filePath(QStringLiteral("halvoro"));
        const QString file = record_file_path(dir);
        QString kept = file; // what must come through as it was
        std::unique_ptr<RecordReader> lock_holder;
        std::unique_ptr<SmallDisk> disk; // unmounted before `base` goes
        switch (setup) {
        case Setup::dir_is_a_file:
            QVERIFY(write_file(dir, "a player's own notes\n"));
            kept = dir;
            break;
        case Setup::dir_below_a_file:
            QVERIFY(write_file(dir, "a player's own notes\n"));
            kept = dir;
            dir += QStringLiteral("/record");
            break;
        case Setup::read_only_dir:
            if (::geteuid() == 0)
                QSKIP("root writes in any directory: see the read-only file system case");
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
            kept = dir;
            break;
        case Setup::read_only_file_system:
            QVERIFY(QDir().mkpath(dir));
            disk = std::make_unique<SmallDisk>(dir, read_only_disk_kib, true);
            if (!disk->mounted())
                QSKIP("cannot mount a tmpfs here (needs root); the read-only directory case stands "
                      "in");
            kept = dir;
            break;
        case Setup::no_sql_driver:
            QVERIFY(QDir().mkpath(dir));
            kept = dir;
            break;
        case Setup::not_a_database:
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(
                write_file(file, QByteArray("a therapist's notes, not a database\n").repeated(40)));
            break;
        case Setup::cut_in_half:
        case Setup::cut_to_its_header: {
            constexpr int presses = 3000;
            make_record(dir, presses);
            constexpr qint64 header_bytes = 50;
            const qint64 size =
                setup == Setup::cut_in_half ? QFileInfo(file).size() / 2 : header_bytes;
            QVERIFY(QFile::resize(file, size));
            break;
        }
        case Setup::newer_version: {
            make_record(dir, 1);
            RecordReader writer(file);
            QVERIFY(
                writer.exec(QStringLiteral("PRAGMA user_version = %1").arg(record_version + 1)));
            break;
        }
        case Setup::another_programs_database: {
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(write_file(file, {}));
            RecordReader writer(file);
            QVERIFY(writer.exec(QStringLiteral("CREATE TABLE notes (line VARCHAR(80))")));
            break;
        }
        case Setup::locked_exclusively:
            make_record(dir, 1);
            {
                // A program in rollback mode with an exclusive transaction keeps every reader out
                // (in WAL mode nothing can). It takes the lock below, once the bytes are read:
                // closing any descriptor of the file would drop this process's locks on it.
                make_record(dir, 1);
                RecordReader switcher(file);
                QVERIFY(switcher.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
                break;
            }
        }
        const QByteArray bytes = file_bytes(kept);
        QVERIFY(!bytes.isEmpty() || QFileInfo(kept).isDir());
        if (setup == Setup::locked_exclusively) {
            lock_holder = std::make_unique<RecordReader>(file);
            QVERIFY(lock_holder->exec(QStringLiteral("BEGIN EXCLUSIVE")));
        }

        const ChildRun child =
            setup == Setup::no_sql_driver
                ? run_child(QStringLiteral("play-without-sql-driver"), {dir, base.path()})
                : run_child(QStringLiteral("play"), {dir});
        QVERIFY2(!child.crashed && child.exit_code == 0, child.err.constData());
        QCOMPARE(child.out, QByteArray());
        const QStringList lines = child.err_lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(
                     QLatin1String(set_aside ? set_aside_prefix : no_record_prefix)),
                 qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(words), qPrintable(lines.first()));
        if (lock_holder) {
            QVERIFY(lock_holder->exec(QStringLiteral("ROLLBACK")));
            lock_holder.reset();
        }
        // The same line is noted beside the record for the progress window, wherever the
        // directory takes a file; a record set aside is a new record that works, with no note.
        const bool dir_takes_files =
            QFileInfo(dir).isDir() && ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
        const std::optional<RecordProblemNote> note = read_record_problem(dir);
        QCOMPARE(note.has_value(), dir_takes_files && !set_aside);
        if (note) {
            QCOMPARE(QStringLiteral("halvoro: ") + note->text, lines.first());
            QCOMPARE(mode_of(record_problem_path(dir)), 0600);
        }
        if (!set_aside) {
            QCOMPARE(file_bytes(kept), bytes);
            // Nothing else beside it: no log, no new file.
            QStringList beside =
                QFileInfo(kept).isDir()
                    ? QDir(kept).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    : QDir(QFileInfo(kept).path()).entryList({QStringLiteral("practice.sqlite?*")});
            if (note)
                beside.removeOne(QFileInfo(record_problem_path(dir)).fileName());
            QCOMPARE(beside, QStringList());
            return;
        }
        const QStringList aside =
            QDir(dir).entryList({QStringLiteral("practice.sqlite.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(file_bytes(QDir(dir).filePath(aside.first())), bytes);
        QVERIFY2(lines.first().contains(aside.first()), qPrintable(lines.first()));
        RecordReader reader(file);
        QCOMPARE(reader.value(QStringLiteral("PRAGMA integrity_check")), QVariant("ok"));
        QCOMPARE(reader.value(QStringLiteral("SELECT presses FROM sessions")),
                 QVariant(child_presses));
    }

    // The progress window tells the player what the game's standard error said: the last
    // problem, with its time, until a later game writes to the record again.
    void the_last_problem_is_noted_beside_the_record_until_it_works_again() {
        const QTemporaryDir base;
        const QString dir = base.filePath(QStringLiteral("halvoro"));
        make_record(dir, 1);
        {
            RecordReader writer(record_file_path(dir));
            QVERIFY(
                writer.exec(QStringLiteral("PRAGMA user_version = %1").arg(record_version + 1)));
        }
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        const ChildRun failed = run_child(QStringLiteral("play"), {dir});
        const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
        QVERIFY2(!failed.crashed && failed.exit_code == 0, failed.err.constData());
        const std::optional<RecordProblemNote> note = read_record_problem(dir);
        QVERIFY(note);
        QCOMPARE(QStringLiteral("halvoro: ") + note->text, failed.err_lines().value(0));
        QVERIFY(note->text.contains(QLatin1String("newer version")));
        QCOMPARE(note->at_utc.timeSpec(), Qt::UTC);
        QVERIFY2(note->at_utc >= before && note->at_utc <= after,
                 qPrintable(note->at_utc.toString(Qt::ISODateWithMs)));
        QCOMPARE(mode_of(record_problem_path(dir)), 0600);

        // The player moves the newer record away; the next game records, and the note goes.
        QVERIFY(
            QFile::rename(record_file_path(dir), record_file_path(dir) + QStringLiteral(".new")));
        const ChildRun works = run_child(QStringLiteral("play"), {dir});
        QVERIFY2(!works.crashed && works.exit_code == 0 && works.err.isEmpty(),
                 works.err.constData());
        QVERIFY(!QFile::exists(record_problem_path(dir)));
        QVERIFY(!read_record_problem(dir));
    }

    void full_disk_keeps_what_was_written_data() {
        QTest::addColumn<bool>("tmpfs");         // else a file size limit on the child
        QTest::addColumn<bool>("full_at_start"); // else it fills while the game plays
        QTest::newRow("file size limit, mid-run") << false << false;
        QTest::newRow("full file system, mid-run") << true << false;
        QTest::newRow("full file system at the start") << true << true;
    }
    void full_disk_keeps_what_was_written() {
        QFETCH(bool, tmpfs);
        QFETCH(bool, full_at_start);
        const QTemporaryDir base;
        const QString dir = base.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(dir));
        constexpr int disk_kib = 168;
        const SmallDisk disk(dir, disk_kib);
        if (tmpfs && !disk.mounted())
            QSKIP("cannot mount a tmpfs here (needs root); the file size limit case stands in");
        if (full_at_start) {
            QFile filler(QDir(dir).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        // Room for the empty layout (its tables and indexes, a page each, the goals' two among
        // them) and a few rounds.
        constexpr qint64 limit_bytes = 152 * 1024;
        constexpr int rounds = 8;
        const ChildRun child =
            run_child(QStringLiteral("fill"),
                      {dir, QString::number(tmpfs ? 0 : limit_bytes), QString::number(rounds)});
        QVERIFY2(!child.crashed && child.exit_code == 0, child.err.constData());
        QCOMPARE(child.out, QByteArray());
        const QStringList lines = child.err_lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QLatin1String(no_record_prefix)),
                 qPrintable(lines.first()));
        if (full_at_start)
            return;
        QVERIFY2(lines.first().contains(QLatin1String("writing")), qPrintable(lines.first()));

        // What was committed before the disk filled is there, whole, and nothing after it.
        RecordReader reader(record_file_path(dir));
        QCOMPARE(reader.value(QStringLiteral("PRAGMA integrity_check")), QVariant("ok"));
        const int kept = reader.value(QStringLiteral("SELECT count(*) FROM presses")).toInt();
        constexpr int presses_per_round = 20;
        QVERIFY2(kept >= presses_per_round && kept < rounds * presses_per_round,
                 qPrintable(QString::number(kept)));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(DISTINCT circle_index) FROM presses")),
                 QVariant(kept));
        QCOMPARE(reader.value(QStringLiteral("SELECT max(circle_index) FROM presses")),
                 QVariant(kept - 1));
        QCOMPARE(reader.value(QStringLiteral("SELECT presses FROM sessions")), QVariant(kept));
    }

    // Another program's write transaction keeps the writer out past its busy timeout while the
    // game reports and closes; once it ends, every report is there, once.
    void write_lock_held_elsewhere_loses_nothing() {
        const QTemporaryDir dir;
        const QString file = record_file_path(dir.path());
        SqlitePracticeLog log(dir.path(), QString::fromLatin1(test_log_version));
        log.start_session({QStringLiteral("en"), QStringLiteral("normal"), {}, {}});
        log.record_judgment(numbered_judgment(1, 0));
        const auto presses_in_file = [&] {
            return RecordReader(file).value(QStringLiteral("SELECT count(*) FROM presses"));
        };
        QTRY_VERIFY(QFile::exists(file));
        QTRY_COMPARE(presses_in_file(), QVariant(1));
        std::binary_semaphore locked(0);
        bool held = false;
        std::thread holder([&] {
            RecordReader other(file);
            held = other.exec(QStringLiteral("BEGIN IMMEDIATE"));
            locked.release();
            std::this_thread::sleep_for(1200ms);
            other.exec(QStringLiteral("COMMIT"));
        });
        locked.acquire();
        constexpr int presses = 50;
        for (int i = 1; i < presses; ++i)
            log.record_judgment(numbered_judgment(1, i));
        log.end_level(1, 3, true);
        log.end_session();
        std::this_thread::sleep_for(500ms);
        log.close(); // waits for the lock, within its patience
        holder.join();
        QVERIFY(held);
        RecordReader reader(file);
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM presses")), QVariant(presses));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(DISTINCT circle_index) FROM presses")),
                 QVariant(presses));
        const QVariantMap session = reader.row(QStringLiteral("SELECT * FROM sessions"));
        QCOMPARE(session.value(QStringLiteral("presses")), QVariant(presses));
        QCOMPARE(session.value(QStringLiteral("stray_presses")), QVariant(3));
        QVERIFY(!session.value(QStringLiteral("ended_utc")).isNull());
    }

    // Another program holds the write lock of a record in rollback mode (a game making a new file,
    // before it turns it to WAL) when a game opens it. Turning the record to WAL is then answered
    // "busy" at once, whatever the busy timeout, so the open tries again after a pause. The lock
    // is held on purpose until the game's first try has failed, then let go: the game keeps its
    // record, and says nothing.
    void a_record_locked_at_open_is_kept_after_another_try() {
        const QTemporaryDir dir;
        const QString file = record_file_path(dir.path());
        make_record(dir.path(), 1);
        RecordReader holder(file);
        QVERIFY(holder.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
        QCOMPARE(holder.value(QStringLiteral("PRAGMA journal_mode")), QVariant("delete"));
        QVERIFY(holder.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const CloseWatch watch(file);
        QVERIFY(watch.watching());

        QProcess game;
        game.setProcessEnvironment(child_environment(QStringLiteral("play")));
        game.start(QCoreApplication::applicationFilePath(), {dir.path()});
        const bool first_try_failed = watch.wait_for_close(game_limit_ms);
        QVERIFY(holder.exec(QStringLiteral("ROLLBACK")));
        QVERIFY(game.waitForFinished(game_limit_ms));
        QVERIFY(first_try_failed);
        QCOMPARE(game.exitCode(), 0);
        QCOMPARE(game.readAllStandardError(), QByteArray());
        QCOMPARE(game.readAllStandardOutput(), QByteArray());

        // The same record, now in WAL mode: what it held, and the game's session after it.
        RecordReader reader(file);
        QCOMPARE(reader.value(QStringLiteral("PRAGMA journal_mode")), QVariant("wal"));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM sessions")), QVariant(2));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM presses")),
                 QVariant(1 + child_presses));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("practice.sqlite.corrupt-*")}),
                 QStringList());
    }

    // Two games at once on a new directory: both make the file, both write; no row lost or
    // doubled, and neither complains. Two people on two accounts' games sharing the record, or
    // two games of one new player started together: each press lands with its own player, and
    // a name is made once.
    void two_games_record_side_by_side_data() {
        QTest::addColumn<QStringList>("players");
        // Each game's player as the record keeps them: the name of whichever game made it first.
        QTest::addColumn<QList<QStringList>>("kept");
        QTest::newRow("the unnamed player")
            << QStringList{"", ""} << QList<QStringList>{{""}, {""}};
        QTest::newRow("two players")
            << QStringList{"Ana", "小明"} << QList<QStringList>{{"Ana"}, {"小明"}};
        QTest::newRow("one new player in two cases")
            << QStringList{"Cy", "CY"} << QList<QStringList>{{"Cy", "CY"}, {"Cy", "CY"}};
    }
    void two_games_record_side_by_side() {
        QFETCH(QStringList, players);
        QFETCH(QList<QStringList>, kept);
        const QTemporaryDir dir;
        constexpr int presses = 300;
        std::array<QProcess, 2> games;
        for (std::size_t i = 0; i < games.size(); ++i) {
            games.at(i).setProcessEnvironment(child_environment(QStringLiteral("many")));
            games.at(i).start(QCoreApplication::applicationFilePath(),
                              {dir.path(), QString::number(i + 1), QString::number(presses),
                               QString(), players.at(qsizetype(i))});
        }
        for (QProcess& game : games) {
            QVERIFY(game.waitForFinished(game_limit_ms));
            QCOMPARE(game.exitCode(), 0);
            QCOMPARE(game.readAllStandardError(), QByteArray());
            QCOMPARE(game.readAllStandardOutput(), QByteArray());
        }
        RecordReader reader(record_file_path(dir.path()));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM sessions")), QVariant(2));
        // The unnamed player every record has, and one row per name whatever its case.
        QSet<QString> keys;
        for (const QString& player : players) {
            if (!player.isEmpty())
                keys.insert(player.toCaseFolded());
        }
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM players")).toInt(),
                 1 + keys.size());
        QCOMPARE(reader.value(QStringLiteral("SELECT count(DISTINCT s.player_id) FROM sessions s"))
                     .toInt(),
                 std::max<qsizetype>(keys.size(), 1));
        for (int level = 1; level <= 2; ++level) {
            const QVariantMap counts = reader.row(
                QStringLiteral(
                    "SELECT count(*) AS rows, count(DISTINCT circle_index) AS distinct_rows,"
                    " count(DISTINCT session_id) AS sessions, max(s.presses) AS counted,"
                    " max(s.levels_completed) AS levels, max(pl.name) AS player"
                    " FROM presses p JOIN sessions s ON s.id = p.session_id"
                    " JOIN players pl ON pl.id = s.player_id WHERE p.level = %1")
                    .arg(level));
            QCOMPARE(counts.value(QStringLiteral("rows")), QVariant(presses));
            QCOMPARE(counts.value(QStringLiteral("distinct_rows")), QVariant(presses));
            QCOMPARE(counts.value(QStringLiteral("sessions")), QVariant(1));
            QCOMPARE(counts.value(QStringLiteral("counted")), QVariant(presses));
            QCOMPARE(counts.value(QStringLiteral("levels")), QVariant(presses / 100));
            const QString player = counts.value(QStringLiteral("player")).toString();
            QVERIFY2(kept.at(level - 1).contains(player), qPrintable(player));
        }
    }
};

} // namespace halvoro

int main(int argc, char** argv) {
    return halvoro::record_test_main<halvoro::TestRecordFaults>(argc, argv);
}

#include "test_record_faults.moc"
