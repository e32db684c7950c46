// SPDX-License-Identifier: GPL-3.0-or-later
// A clinic's server backed up and restored by the administrator's own commands: the lines of
// docs/server.md that follow each "restore test" mark are run here as they stand, on throwaway
// PostgreSQL servers, and the restored record is then the one backed up, used by the same roles.
#include "record/outbox.h"
#include "record/record_file.h"
#include "record/record_layout.h"
#include "record/server_layout.h"
#include "record/sqlite_store.h"
#include "rules/player_name.h"

#include "pg_kit.h"
#include "record_kit.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <set>

namespace halvoro {

namespace {

constexpr auto password = "right horse";
constexpr auto doc_path = HALVORO_SOURCE_DIR "/docs/server.md";
constexpr auto doc_mark = "<!-- restore test: ";
// What the docs write that stands for this test's own: the backups' directory, the player's data
// directory, and the administrator's sudo (here the kit's superuser logs in over PGHOST).
constexpr auto doc_backups = "/var/backups/halvoro";
constexpr auto doc_data_home = "~/.local/share/halvoro";
constexpr auto doc_as_postgres = "sudo -u postgres ";
// The backup's date, which the docs' lines set themselves: the same for backing up and restoring.
constexpr auto backup_day = "2026-05-01";
constexpr int command_wait_ms = 120000;

UtcTime at_second(int second) {
    return UtcTime(std::chrono::seconds(1'800'000'000 + second));
}

std::vector<RecordEvent> presses(int first, int count) {
    std::vector<RecordEvent> events;
    for (int i = first; i < first + count; ++i)
        events.push_back(PressJudged{numbered_judgment(1, i), at_second(i)});
    return events;
}

// The shell lines under a mark of docs/server.md, with the docs' paths made this test's.
QString doc_block(const QString& name, const QString& backups, const QString& data_home) {
    QFile doc(QString::fromUtf8(doc_path));
    if (!doc.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(doc.readAll()).split(u'\n');
    const QString mark = QLatin1String(doc_mark) + name + QStringLiteral(" -->");
    const qsizetype at = lines.indexOf(mark);
    if (at < 0)
        return {};
    QStringList block;
    for (qsizetype i = at + 1; i < lines.size() && lines[i].startsWith(QLatin1String("    "));
         ++i) {
        QString line = lines[i].mid(4);
        // The test sets the day itself.
        if (line.startsWith(QLatin1String("day=")))
            continue;
        line.replace(QLatin1String(doc_as_postgres), QString())
            .replace(QLatin1String(doc_backups), backups)
            .replace(QLatin1String(doc_data_home), data_home);
        block << line;
    }
    return block.join(u'\n');
}

struct Run {
    bool ok = false;
    QString said; // standard output and error together
};

// A block run by the shell, stopping at its first failing command, with PostgreSQL's programs
// pointed at `server` as its superuser.
Run run_block(const QString& block, const PgServer& server) {
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), server.host());
    environment.insert(QStringLiteral("PGPORT"), PgServer::port());
    environment.insert(QStringLiteral("PGUSER"), QLatin1String(PgServer::admin));
    environment.insert(QStringLiteral("day"), QLatin1String(backup_day));
    // PostgreSQL's programs in English, as the checks of what they say read them.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    shell.setProcessEnvironment(environment);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-e"), QStringLiteral("-c"), block});
    const bool finished = shell.waitForFinished(command_wait_ms);
    Run run;
    run.said = QString::fromLocal8Bit(shell.readAll());
    run.ok = finished && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    return run;
}

// Everything the record holds, table by table, row by row, as text.
QList<QVariantList> whole_record(PgServer& server, const QString& database) {
    QList<QVariantList> all;
    for (const QString& table : {QStringLiteral("halvoro_layout"), QStringLiteral("players"),
                                 QStringLiteral("sessions"), QStringLiteral("presses")}) {
        const QString order =
            table == u"halvoro_layout" ? QStringLiteral("1") : QStringLiteral("id");
        for (const QVariantList& row : server.rows(
                 database,
                 QStringLiteral("SELECT '%1', t::text FROM %1 t ORDER BY %2").arg(table, order)))
            all << row;
    }
    return all;
}

// A machine's presses by session uuid and sequence.
using PressKeys = std::set<std::pair<QString, qint64>>;

PressKeys local_presses(const QString& dir) {
    RecordReader reader(record_file_path(dir));
    PressKeys all;
    for (const QVariantList& row :
         reader.rows(QStringLiteral("SELECT s.uuid, p.sequence FROM presses p JOIN sessions s "
                                    "ON s.id = p.session_id")))
        all.insert({row[0].toString(), row[1].toLongLong()});
    return all;
}

// A role's connection to a server's record, for as long as it lives.
class Login {
public:
    Login(const PgServer& server, const QString& database, const QString& role)
        : name_(QStringLiteral("login-") + role) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db.setConnectOptions(server.line(database, role));
        open_ = db.open();
        error_ = db.lastError().text();
    }
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;
    ~Login() { QSqlDatabase::removeDatabase(name_); }
    bool open() const { return open_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    const QString& error() const { return error_; }

private:
    QString name_;
    bool open_ = false;
    QString error_;
};

} // namespace

class TestRecordRestore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(!doc_block(QStringLiteral("back up"), {}, {}).isEmpty(),
                 "docs/server.md has no backup to test");
    }

    // A record of two players sent by two machines, backed up, restored on a new server or on
    // the same one after its database was moved aside, and used again.
    void restore_gives_back_the_record_data() {
        QTest::addColumn<bool>("new_server");
        QTest::newRow("on a new server") << true;
        QTest::newRow("on the same server") << false;
    }
    void restore_gives_back_the_record() {
        QFETCH(bool, new_server);
        const QString database = QStringLiteral("halvoro");
        const QString machine_a = QStringLiteral("machine_a");
        const QString machine_b = QStringLiteral("machine_b");
        const QString therapist = QStringLiteral("therapist");

        PgServer live;
        QVERIFY2(live.ok(), qPrintable(live.error()));
        QVERIFY(live.exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE halvoro")));
        {
            Login admin(live, database, QLatin1String(PgServer::admin));
            QVERIFY2(admin.open(), qPrintable(admin.error()));
            const std::optional<QString> refusal = init_server_layout(admin.db());
            QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
        }
        for (const QString& login : {machine_a, machine_b})
            QVERIFY(live.make_login(login, QLatin1String(password), {QLatin1String(game_role)}));
        QVERIFY(
            live.make_login(therapist, QLatin1String(password), {QLatin1String(therapist_role)}));
        const QString passwords = live.password_file(QStringLiteral("*"), QLatin1String(password));
        qputenv("PGPASSFILE", passwords.toLocal8Bit());
        {
            // The therapist adds the two players, as the machines' presses need.
            Login adder(live, database, therapist);
            QVERIFY2(adder.open(), qPrintable(adder.error()));
            for (const QString& name : {QStringLiteral("Ana"), QStringLiteral("Bo")}) {
                QSqlQuery add(adder.db());
                add.prepare(QStringLiteral("INSERT INTO players (name, created_utc, name_key)"
                                           " VALUES (?, '2026-04-01T09:00:00.000Z', ?)"));
                add.addBindValue(name);
                add.addBindValue(player_name_key(name));
                QVERIFY2(add.exec(), qPrintable(add.lastError().text()));
            }
        }

        // Ana plays on one machine and is still playing; Bo played on the other.
        const QTemporaryDir home_a;
        const QTemporaryDir home_b;
        SqliteStore record_a(home_a.path());
        QVERIFY(record_a.open().opened);
        std::vector<RecordEvent> ana{
            SessionStarted{{QStringLiteral("en"), QStringLiteral("normal"), QStringLiteral("1.2.3"),
                            QStringLiteral("Ana")},
                           at_second(0)}};
        for (RecordEvent& event : presses(0, 30))
            ana.push_back(std::move(event));
        QCOMPARE(record_a.write(ana), RecordStore::Outcome::written);
        {
            SqliteStore record_b(home_b.path());
            QVERIFY(record_b.open().opened);
            std::vector<RecordEvent> bo{
                SessionStarted{{QStringLiteral("zh"), QStringLiteral("hard"),
                                QStringLiteral("1.2.3"), QStringLiteral("Bo")},
                               at_second(100)}};
            for (RecordEvent& event : presses(100, 20))
                bo.push_back(std::move(event));
            bo.push_back(LevelEnded{1, true});
            bo.push_back(SessionEnded{at_second(200)});
            QCOMPARE(record_b.write(bo), RecordStore::Outcome::written);
        }
        QStringList said;
        const auto say = [&said](const QString& line) { said << line; };
        // Ana's machine stays connected through the backup and what follows.
        OutboxSender sender_a(home_a.path(), live.line(database, machine_a), say);
        QCOMPARE(sender_a.send_waiting(), OutboxSender::Round::sent);
        {
            OutboxSender sender_b(home_b.path(), live.line(database, machine_b), say);
            QCOMPARE(sender_b.send_waiting(), OutboxSender::Round::sent);
        }
        QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));

        const QTemporaryDir backups;
        const Run backup =
            run_block(doc_block(QStringLiteral("back up"), backups.path(), {}), live);
        QVERIFY2(backup.ok, qPrintable(backup.said));
        const QList<QVariantList> backed_up = whole_record(live, database);
        QCOMPARE(live.value(database, QStringLiteral("SELECT count(*) FROM presses")).toInt(), 50);

        // Ana plays on after the backup: the server takes what the backup lacks.
        QCOMPARE(record_a.write(presses(30, 10)), RecordStore::Outcome::written);
        QCOMPARE(sender_a.send_waiting(), OutboxSender::Round::sent);

        const Run check = run_block(doc_block(QStringLiteral("check"), backups.path(), {}), live);
        QVERIFY2(check.ok, qPrintable(check.said));
        QVERIFY2(check.said.contains(QLatin1String(" 50\n")) &&
                     check.said.contains(QLatin1String(" 60\n")),
                 qPrintable(check.said));
        QVERIFY(!live.value(QStringLiteral("postgres"),
                            QStringLiteral("SELECT count(*) FROM pg_database"
                                           " WHERE datname = 'halvoro_check'"))
                     .toBool());

        std::unique_ptr<PgServer> fresh;
        if (new_server) {
            fresh = std::make_unique<PgServer>();
            QVERIFY2(fresh->ok(), qPrintable(fresh->error()));
        } else {
            const Run aside =
                run_block(doc_block(QStringLiteral("move aside"), backups.path(), {}), live);
            QVERIFY2(aside.ok, qPrintable(aside.said));
        }
        PgServer& restored = new_server ? *fresh : live;
        if (new_server) {
            const Run roles = run_block(
                doc_block(QStringLiteral("restore the roles"), backups.path(), {}), restored);
            QVERIFY2(roles.ok, qPrintable(roles.said));
            // Only the superuser is there already, and said so once.
            QCOMPARE(roles.said.count(u'\n'), 1);
            QVERIFY2(roles.said.contains(QLatin1String("already exists")), qPrintable(roles.said));
        }
        const Run restore = run_block(
            doc_block(QStringLiteral("restore the database"), backups.path(), {}), restored);
        QVERIFY2(restore.ok, qPrintable(restore.said));
        QVERIFY2(restore.said.isEmpty(), qPrintable(restore.said));

        QCOMPARE(whole_record(restored, database), backed_up);
        {
            Login game(restored, database, machine_a);
            QVERIFY2(game.open(), qPrintable(game.error()));
            const ServerLayout layout = read_server_layout(game.db());
            QCOMPARE(layout.kind, ServerLayout::ours);
            QCOMPARE(layout.version, layout::version);
        }
        {
            Login reader(restored, database, therapist);
            QVERIFY2(reader.open(), qPrintable(reader.error()));
            QSqlQuery count(reader.db());
            QVERIFY2(count.exec(QStringLiteral("SELECT count(*) FROM presses")) && count.next(),
                     qPrintable(count.lastError().text()));
            QCOMPARE(count.value(0).toInt(), 50);
            QSqlQuery add(reader.db());
            QVERIFY2(add.exec(QStringLiteral("INSERT INTO players (name, created_utc, name_key)"
                                             " VALUES ('Cy', '2026-05-02T09:00:00.000Z', 'cy')")),
                     qPrintable(add.lastError().text()));
        }
        {
            // Row security came back too: Bo's machine cannot touch Ana's session.
            Login other(restored, database, machine_b);
            QVERIFY2(other.open(), qPrintable(other.error()));
            QSqlQuery touch(other.db());
            // Every session it may see and update: its own alone.
            QVERIFY2(touch.exec(QStringLiteral("UPDATE sessions SET presses = presses")),
                     qPrintable(touch.lastError().text()));
            QCOMPARE(touch.numRowsAffected(), 1);
        }

        // Ana plays on; then the games are closed, and the machines forget what they sent and
        // send everything again.
        QCOMPARE(record_a.write(presses(40, 5)), RecordStore::Outcome::written);
        record_a.close();
        sender_a.close();
        for (const QTemporaryDir* home : {&home_a, &home_b}) {
            const Run again =
                run_block(doc_block(QStringLiteral("send again"), {}, home->path()), restored);
            QVERIFY2(again.ok, qPrintable(again.said));
        }
        for (const auto& [home, login] :
             {std::pair{home_a.path(), machine_a}, std::pair{home_b.path(), machine_b}}) {
            OutboxSender sender(home, restored.line(database, login), say);
            QCOMPARE(sender.send_waiting(), OutboxSender::Round::sent);
        }
        QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));

        PressKeys on_server;
        for (const QVariantList& row : restored.rows(
                 database, QStringLiteral("SELECT s.uuid, p.sequence FROM presses p JOIN sessions"
                                          " s ON s.id = p.session_id")))
            QVERIFY2(on_server.insert({row[0].toString(), row[1].toLongLong()}).second,
                     "a press is on the server twice");
        PressKeys on_machines = local_presses(home_a.path());
        on_machines.merge(local_presses(home_b.path()));
        QCOMPARE(on_machines.size(), std::size_t(65));
        QVERIFY(on_server == on_machines);
        QCOMPARE(restored.rows(database,
                               QStringLiteral("SELECT p.name, s.recorded_by::text, s.presses FROM"
                                              " sessions s JOIN players p ON p.id = s.player_id"
                                              " ORDER BY p.name")),
                 (QList<QVariantList>{{"Ana", machine_a, 45}, {"Bo", machine_b, 20}}));
    }
};

} // namespace halvoro

int main(int argc, char** argv) {
    return halvoro::record_test_main<halvoro::TestRecordRestore>(argc, argv);
}

#include "test_record_restore.moc"
