// SPDX-License-Identifier: GPL-3.0-or-later
// The clinic's shared record on a real PostgreSQL server started by this test: the layout and
// roles made on it, a server that is away or refuses costing the player nothing, two machines
// sending at once, and a game killed at random moments, each press landing there exactly once.
#include "record/outbox.h"
#include "record/record_file.h"
#include "record/record_layout.h"
#include "record/server_layout.h"
#include "record/server_line.h"
#include "record/server_store.h"
#include "record/sql_dialect.h"
#include "record/sqlite_store.h"

#include "pg_kit.h"
#include "record_kit.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <set>

namespace halvoro {

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr auto password = "right horse";
constexpr auto wrong_password = "wrong horse";

UtcTime at_second(int second) {
    return UtcTime(std::chrono::seconds(1'800'000'000 + second));
}

SessionStart session_of(const QString& player = {}) {
    return {QStringLiteral("en"), QStringLiteral("normal"), QStringLiteral("1.2.3"), player};
}

// Presses `first` to `first + count - 1` of level 1.
std::vector<RecordEvent> presses(int first, int count) {
    std::vector<RecordEvent> events;
    for (int i = first; i < first + count; ++i)
        events.push_back(PressJudged{numbered_judgment(1, i), at_second(i)});
    return events;
}

// The lines a sender would have put on standard error.
struct Lines {
    QStringList said;
    OutboxSender::Say sink() {
        return [this](const QString& line) { said << line; };
    }
};

} // namespace

class TestRecordServer : public QObject {
    Q_OBJECT

    std::unique_ptr<PgServer> server;
    QString right_passwords;
    QString wrong_passwords;

    // A database with the record's layout made on it, as an administrator does.
    QString fresh_record() {
        const QString database = server->make_record_database();
        if (database.isEmpty())
            qWarning("%s", qPrintable(server->last_sql_error()));
        return database;
    }

    // The machine's record in `dir`: its presses, by session uuid and sequence.
    static std::set<std::pair<QString, qint64>> local_presses(const QString& dir) {
        RecordReader reader(record_file_path(dir));
        std::set<std::pair<QString, qint64>> all;
        for (const QVariantList& row :
             reader.rows(QStringLiteral("SELECT s.uuid, p.sequence FROM presses p JOIN sessions s "
                                        "ON s.id = p.session_id")))
            all.insert({row[0].toString(), row[1].toLongLong()});
        return all;
    }

    // The server's presses of the given sessions, by session uuid and sequence; false when one is
    // there twice.
    bool server_presses(const QString& database, std::set<std::pair<QString, qint64>>& all) {
        for (const QVariantList& row : server->rows(
                 database, QStringLiteral("SELECT s.uuid, p.sequence FROM presses p JOIN sessions"
                                          " s ON s.id = p.session_id"))) {
            if (!all.insert({row[0].toString(), row[1].toLongLong()}).second)
                return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        server = std::make_unique<PgServer>();
        QVERIFY2(server->ok(), qPrintable(server->error()));
        // The roles come with the first record made; the machines' and therapist's logins join
        // them.
        QVERIFY(!fresh_record().isEmpty());
        QVERIFY2(server->make_login(QStringLiteral("machine_a"), QLatin1String(password),
                                    {QLatin1String(game_role)}),
                 qPrintable(server->last_sql_error()));
        QVERIFY(server->make_login(QStringLiteral("machine_b"), QLatin1String(password),
                                   {QLatin1String(game_role)}));
        QVERIFY(server->make_login(QStringLiteral("stranger"), QLatin1String(password)));
        QVERIFY(server->make_login(QStringLiteral("therapist"), QLatin1String(password),
                                   {QLatin1String(therapist_role)}));
        right_passwords = server->password_file(QStringLiteral("*"), QLatin1String(password));
        wrong_passwords = server->password_file(QStringLiteral("*"), QLatin1String(wrong_password));
        // libpq finds the password here, as a machine's ~/.pgpass would give it.
        qputenv("PGPASSFILE", right_passwords.toLocal8Bit());
    }
    void cleanupTestCase() { server.reset(); }
    void cleanup() {
        qputenv("PGPASSFILE", right_passwords.toLocal8Bit());
        if (server)
            server->start(); // a case that stopped it and failed leaves it running for the next
    }

    void init_server_leaves_what_it_must_not_touch_data() {
        QTest::addColumn<QString>("before"); // made on the database first, as the admin
        QTest::addColumn<bool>("made");      // whether the layout is there afterwards
        QTest::addColumn<int>("version");    // the layout's version afterwards (0: none)
        QTest::newRow("empty database") << QString() << true << layout::version;
        QTest::newRow("already made") << QStringLiteral("LAYOUT") << true << layout::version;
        QTest::newRow("newer layout")
            << QStringLiteral("LAYOUT;UPDATE halvoro_layout SET version = %1")
                   .arg(layout::version + 1)
            << false << layout::version + 1;
        // A record of the version before goals, as an older Halvoro left it: brought up to date.
        QTest::newRow("older layout")
            << QStringLiteral("LAYOUT;DROP TABLE goals;UPDATE halvoro_layout SET version = 4")
            << true << layout::version;
        QTest::newRow("another program's tables")
            << QStringLiteral("CREATE TABLE invoices (id INTEGER)") << false << 0;
    }
    void init_server_leaves_what_it_must_not_touch() {
        QFETCH(QString, before);
        QFETCH(bool, made);
        QFETCH(int, version);
        const QString database = server->make_database();
        QVERIFY(!database.isEmpty());
        for (const QString& statement : before.split(u';', Qt::SkipEmptyParts)) {
            if (statement == u"LAYOUT") {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), database);
                db.setConnectOptions(server->line(database));
                QVERIFY(db.open());
                QVERIFY(!init_server_layout(db));
                db.close();
            } else {
                QVERIFY2(server->exec(database, statement), qPrintable(server->last_sql_error()));
            }
        }
        QSqlDatabase::removeDatabase(database);
        const QString snapshot_sql = QStringLiteral(
            "SELECT string_agg(table_name || '.' || column_name, ',' ORDER BY table_name,"
            " column_name) FROM information_schema.columns WHERE table_schema = 'public'");
        const QVariant tables_before = server->value(database, snapshot_sql);

        // As the administrator runs it, through the program's own command.
        QProcess progress;
        progress.start(QStringLiteral(HALVORO_PROGRESS_PATH),
                       {QStringLiteral("--init-server=") + server->line(database)});
        QVERIFY(progress.waitForFinished(60000));
        const QByteArray err = progress.readAllStandardError();
        const QByteArray out = progress.readAllStandardOutput();
        QCOMPARE(progress.exitCode(), made ? 0 : 1);
        QCOMPARE(out.count('\n'), made ? 1 : 0);
        QCOMPARE(err.count('\n'), made ? 0 : 1);
        const QVariant has_layout = server->value(
            database, QStringLiteral("SELECT to_regclass('halvoro_layout') IS NOT NULL"));
        QCOMPARE(has_layout.toBool(), version > 0);
        if (version > 0)
            QCOMPARE(server->value(database, QStringLiteral("SELECT version FROM halvoro_layout"))
                         .toInt(),
                     version);
        if (made)
            QVERIFY(
                server->value(database, QStringLiteral("SELECT to_regclass('goals') IS NOT NULL"))
                    .toBool());
        if (!made)
            QCOMPARE(server->value(database, snapshot_sql), tables_before);
    }

    // What each role may do, tried on a record of one session with one press.
    void roles_have_least_privilege_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("allowed");
        const QString game = QStringLiteral("machine_a");
        const QString therapist = QStringLiteral("therapist");
        QTest::newRow("game reads players") << game << "SELECT count(*) FROM players" << true;
        QTest::newRow("game adds no player")
            << game << "INSERT INTO players (name, created_utc, name_key) VALUES ('x', 'y', 'x')"
            << false;
        QTest::newRow("game reads no press's figures")
            << game << "SELECT hold_ms FROM presses" << false;
        QTest::newRow("game deletes no session") << game << "DELETE FROM sessions" << false;
        QTest::newRow("game moves no session to another player")
            << game << "UPDATE sessions SET player_id = player_id" << false;
        QTest::newRow("therapist reads presses")
            << therapist << "SELECT count(*) FROM presses" << true;
        QTest::newRow("therapist adds a player")
            << therapist
            << "INSERT INTO players (name, created_utc, name_key) VALUES ('x', 'y', 'x')" << true;
        QTest::newRow("therapist adds no press")
            << therapist << "INSERT INTO presses SELECT * FROM presses" << false;
        QTest::newRow("therapist changes no session's counts")
            << therapist << "UPDATE sessions SET presses = 0" << false;
        const QString set_goal =
            QStringLiteral("INSERT INTO goals (player_id, label, share_right_percent, spread_ms,"
                           " set_utc) SELECT id, 'long', 90, 150, 'now' FROM players");
        QTest::newRow("game reads no goal") << game << "SELECT count(*) FROM goals" << false;
        QTest::newRow("game sets no goal") << game << set_goal << false;
        QTest::newRow("therapist sets a goal") << therapist << set_goal << true;
        QTest::newRow("therapist reads goals") << therapist << "SELECT count(*) FROM goals" << true;
        QTest::newRow("therapist changes a goal")
            << therapist << "UPDATE goals SET spread_ms = 120" << true;
        QTest::newRow("therapist deletes goals") << therapist << "DELETE FROM goals" << true;
    }
    void roles_have_least_privilege() {
        QFETCH(QString, role);
        QFETCH(QString, statement);
        QFETCH(bool, allowed);
        const QString database = fresh_record();
        QVERIFY(!database.isEmpty());
        {
            ServerStore store(server->line(database));
            QVERIFY(store.open().opened);
            std::vector<RecordEvent> events{SessionStarted{session_of(), at_second(0)}};
            for (RecordEvent& event : presses(0, 1))
                events.push_back(std::move(event));
            QCOMPARE(store.write(events), RecordStore::Outcome::written);
        }
        const QString name = QStringLiteral("role");
        bool worked = false;
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setConnectOptions(server->line(database, role));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            worked = query.exec(statement);
            error = query.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        QVERIFY2(worked == allowed, qPrintable(error));
        if (!allowed)
            QVERIFY2(error.contains(QLatin1String("permission denied")) ||
                         error.contains(QLatin1String("row-level security")),
                     qPrintable(error));
    }

    // The therapist sets a goal with the statement the record's goals are written with, and
    // setting it again replaces it: one row per player and kind, the values bound.
    void a_therapist_sets_and_replaces_a_goal() {
        const QString database = fresh_record();
        QVERIFY(!database.isEmpty());
        const QString name = QStringLiteral("therapist_goal");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setConnectOptions(server->line(database, QStringLiteral("therapist")));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            for (const auto& [share, spread] :
                 {std::pair{QVariant(90), QVariant(150)},
                  std::pair{QVariant(QMetaType::fromType<int>()), QVariant(120)}}) {
                QVERIFY(query.prepare(
                    insert_or_update(SqlDialect::postgresql, layout::goals, "player_id, label")));
                query.addBindValue(1);
                query.addBindValue(QStringLiteral("long"));
                query.addBindValue(share);
                query.addBindValue(spread);
                query.addBindValue(QStringLiteral("2027-01-03T12:00:00.000Z"));
                QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(server->rows(database,
                              QStringLiteral("SELECT player_id, label, share_right_percent IS NULL,"
                                             " spread_ms FROM goals")),
                 (QList<QVariantList>{{1, QStringLiteral("long"), true, 120}}));
    }

    // A therapist who deletes a player on the server deletes their goals with them.
    void deleting_a_player_takes_their_goals() {
        const QString database = fresh_record();
        QVERIFY(!database.isEmpty());
        QVERIFY2(server->exec(database,
                              QStringLiteral("INSERT INTO players (name, created_utc, name_key)"
                                             " VALUES ('Ana', 'now', 'ana')")),
                 qPrintable(server->last_sql_error()));
        for (const char* label : {"short", "long"}) {
            QVERIFY2(server->exec(database, QStringLiteral("INSERT INTO goals (player_id, label,"
                                                           " share_right_percent, set_utc) SELECT"
                                                           " id, '%1', 80, 'now' FROM players"
                                                           " WHERE name = 'Ana'")
                                                .arg(QLatin1String(label))),
                     qPrintable(server->last_sql_error()));
        }
        QCOMPARE(server->value(database, QStringLiteral("SELECT count(*) FROM goals")).toInt(), 2);
        const QString name = QStringLiteral("therapist_delete");
        bool deleted = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setConnectOptions(server->line(database, QStringLiteral("therapist")));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            deleted = query.exec(QStringLiteral("DELETE FROM players WHERE name = 'Ana'"));
            QVERIFY2(deleted, qPrintable(query.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(server->value(database, QStringLiteral("SELECT count(*) FROM goals")).toInt(), 0);
    }

    void an_outage_costs_nothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("said"); // a word of the one line
        QTest::newRow("down at start") << "down at start"
                                       << "machine_a"
                                       << "No such file";
        QTest::newRow("killed mid-session") << "killed"
                                            << "machine_a"
                                            << "server";
        QTest::newRow("wrong password") << "wrong password"
                                        << "machine_a"
                                        << "password";
        QTest::newRow("role without the right") << "no right"
                                                << "stranger"
                                                << "permission denied";
    }
    void an_outage_costs_nothing() {
        QFETCH(QString, fault);
        QFETCH(QString, login);
        QFETCH(QString, said);
        const QString database = fresh_record();
        QVERIFY(!database.isEmpty());
        const QTemporaryDir dir;
        SqliteStore machine(dir.path());
        QVERIFY(machine.open().opened);
        std::vector<RecordEvent> first{SessionStarted{session_of(), at_second(0)}};
        for (RecordEvent& event : presses(0, 30))
            first.push_back(std::move(event));
        QCOMPARE(machine.write(first), RecordStore::Outcome::written);

        Lines lines;
        OutboxSender sender(dir.path(), server->line(database, login), lines.sink());
        if (fault == u"down at start")
            QVERIFY(server->stop_immediately());
        if (fault == u"wrong password")
            qputenv("PGPASSFILE", wrong_passwords.toLocal8Bit());
        if (fault == u"killed") {
            QCOMPARE(sender.send_waiting(), OutboxSender::Round::sent);
            QVERIFY(lines.said.isEmpty());
            QVERIFY(server->stop_immediately());
        }
        // The game plays on: its presses are kept on the machine, batch after batch.
        for (int batch = 0; batch < 3; ++batch) {
            QCOMPARE(machine.write(presses(30 + batch * 10, 10)), RecordStore::Outcome::written);
            QCOMPARE(sender.send_waiting(), OutboxSender::Round::server_failed);
        }
        QCOMPARE(lines.said.size(), 1);
        QVERIFY2(lines.said.first().contains(said, Qt::CaseInsensitive),
                 qPrintable(lines.said.first()));

        // The cause goes; the next round sends everything that waited, and nothing twice.
        if (fault == u"down at start" || fault == u"killed")
            QVERIFY(server->start());
        if (fault == u"wrong password")
            qputenv("PGPASSFILE", right_passwords.toLocal8Bit());
        if (fault == u"no right")
            QVERIFY(server->exec(database, QStringLiteral("GRANT halvoro_game TO stranger")));
        std::vector<RecordEvent> last = presses(60, 5);
        last.push_back(LevelEnded{2, true});
        last.push_back(SessionEnded{at_second(99)});
        QCOMPARE(machine.write(last), RecordStore::Outcome::written);
        QVERIFY2(sender.send_waiting() == OutboxSender::Round::sent,
                 qPrintable(lines.said.join(u'\n')));
        // Sent again: the server ignores what it holds.
        QVERIFY(server->exec(database, QStringLiteral("DELETE FROM presses WHERE false")));
        sender.close();
        machine.close();
        QCOMPARE(lines.said.size(), 1);
        if (fault == u"no right")
            QVERIFY(server->exec(database, QStringLiteral("REVOKE halvoro_game FROM stranger")));

        std::set<std::pair<QString, qint64>> on_server;
        QVERIFY2(server_presses(database, on_server), "a press is on the server twice");
        const auto on_machine = local_presses(dir.path());
        QCOMPARE(on_machine.size(), std::size_t(65));
        QVERIFY(on_server == on_machine);
        QCOMPARE(server->rows(database, QStringLiteral("SELECT presses, levels_completed,"
                                                       " stray_presses, ended_utc IS NOT NULL,"
                                                       " recorded_by::text FROM sessions")),
                 (QList<QVariantList>{{65, 1, 2, true, login}}));
        // Sent once more from the start, as after a lost note of what was sent: still once each.
        {
            RecordReader reader(record_file_path(dir.path()));
            QVERIFY(reader.exec(QStringLiteral("DELETE FROM outbox")));
        }
        OutboxSender again(dir.path(), server->line(database, login), lines.sink());
        if (fault == u"no right")
            QVERIFY(server->exec(database, QStringLiteral("GRANT halvoro_game TO stranger")));
        QCOMPARE(again.send_waiting(), OutboxSender::Round::sent);
        if (fault == u"no right")
            QVERIFY(server->exec(database, QStringLiteral("REVOKE halvoro_game FROM stranger")));
        on_server.clear();
        QVERIFY2(server_presses(database, on_server), "a press is on the server twice");
        QVERIFY(on_server == on_machine);
    }

    void server_line_forms_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("sent");
        QTest::newRow("key=value") << "key=value" << true;
        QTest::newRow("postgresql:// URI") << "uri" << true;
        QTest::newRow("a password in the line") << "password" << false;
    }
    void server_line_forms() {
        QFETCH(QString, form);
        QFETCH(bool, sent);
        const QString database = fresh_record();
        QVERIFY(!database.isEmpty());
        const QString login = QStringLiteral("machine_a");
        QString line = server->line(database, login);
        if (form == u"uri")
            line = server->uri(database, login);
        if (form == u"password")
            line += QStringLiteral(" password='") + QLatin1String(password) + u'\'';
        const QTemporaryDir dir;
        constexpr int count = 40;
        const ChildRun game = run_child(QStringLiteral("many"), {dir.path(), QStringLiteral("1"),
                                                                 QString::number(count), line});
        QCOMPARE(game.exit_code, 0);
        // A refused line says so once; the machine's record is kept all the same.
        QCOMPARE(game.err_lines().size(), sent ? 0 : 1);
        if (!sent)
            QVERIFY2(game.err_lines().first().contains(QLatin1String("password")),
                     game.err.constData());
        QCOMPARE(local_presses(dir.path()).size(), std::size_t(count));
        QCOMPARE(server->value(database, QStringLiteral("SELECT count(*) FROM presses")).toInt(),
                 sent ? count : 0);
    }

    void two_machines_send_at_once() {
        const QString database = fresh_record();
        QVERIFY(!database.isEmpty());
        constexpr int count = 400;
        const QTemporaryDir home_a;
        const QTemporaryDir home_b;
        std::vector<std::unique_ptr<QProcess>> games;
        for (const auto& [dir, login] : {std::pair{home_a.path(), QStringLiteral("machine_a")},
                                         std::pair{home_b.path(), QStringLiteral("machine_b")}}) {
            auto game = std::make_unique<QProcess>();
            game->setProcessEnvironment(child_environment(QStringLiteral("many")));
            game->start(
                QCoreApplication::applicationFilePath(),
                {dir, QStringLiteral("1"), QString::number(count), server->line(database, login)});
            QVERIFY(game->waitForStarted());
            games.push_back(std::move(game));
        }
        for (auto& game : games) {
            QVERIFY(game->waitForFinished(60000));
            QCOMPARE(game->exitCode(), 0);
            QCOMPARE(game->readAllStandardError(), QByteArray());
        }
        std::set<std::pair<QString, qint64>> on_server;
        QVERIFY2(server_presses(database, on_server), "a press is on the server twice");
        auto both = local_presses(home_a.path());
        both.merge(local_presses(home_b.path()));
        QCOMPARE(both.size(), std::size_t(2 * count));
        QVERIFY(on_server == both);
        QCOMPARE(
            server->rows(database, QStringLiteral("SELECT recorded_by::text, presses FROM sessions"
                                                  " ORDER BY recorded_by")),
            (QList<QVariantList>{{"machine_a", count}, {"machine_b", count}}));
    }

    void killed_game_loses_nothing_and_sends_nothing_twice() {
        const QString database = fresh_record();
        QVERIFY(!database.isEmpty());
        const QString line = server->line(database, QStringLiteral("machine_a"));
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill moments drawn from seed %u", seed);
        QRandomGenerator random(seed);
        const QTemporaryDir dir;
        constexpr int rounds = 3;
        constexpr auto earliest_kill = 1200ms;
        constexpr int kill_spread_ms = 1000;
        constexpr auto kept_after = 1s;
        for (int round = 1; round <= rounds; ++round) {
            QProcess game;
            game.setProcessEnvironment(child_environment(QStringLiteral("loop")));
            game.start(QCoreApplication::applicationFilePath(),
                       {dir.path(), QString::number(round), line});
            QVERIFY(game.waitForStarted());
            const auto kill_at = SteadyClock::now() + earliest_kill +
                                 std::chrono::milliseconds(random.bounded(kill_spread_ms));
            std::vector<std::pair<int, SteadyClock::time_point>> reported;
            QByteArray partial;
            const auto read = [&](SteadyClock::time_point seen) {
                partial += game.readAllStandardOutput();
                for (qsizetype end; (end = partial.indexOf('\n')) >= 0; partial.remove(0, end + 1))
                    reported.push_back({partial.left(end).toInt(), seen});
            };
            while (SteadyClock::now() < kill_at) {
                game.waitForReadyRead(5);
                read(SteadyClock::now());
            }
            game.kill();
            const auto killed = SteadyClock::now();
            QVERIFY(game.waitForFinished());
            read(killed);

            // The server holds nothing the machine does not, and nothing twice.
            std::set<std::pair<QString, qint64>> on_server;
            QVERIFY2(server_presses(database, on_server), "a press is on the server twice");
            const auto on_machine = local_presses(dir.path());
            for (const auto& press : on_server)
                QVERIFY(on_machine.contains(press));
            // Every press reported a second before the kill is on the machine, once.
            RecordReader reader(record_file_path(dir.path()));
            std::set<int> stored;
            for (const QVariantList& row :
                 reader.rows(QStringLiteral("SELECT circle_index FROM presses WHERE level = %1")
                                 .arg(round)))
                QVERIFY2(stored.insert(row.first().toInt()).second, "a press is there twice");
            int checked = 0;
            for (const auto& [index, seen] : reported) {
                if (seen > killed - kept_after)
                    break;
                QVERIFY2(stored.contains(index), qPrintable(QString::number(index)));
                ++checked;
            }
            QVERIFY(checked > 0);
        }
        // The next start sends what waited: then the server holds exactly the machine's presses.
        Lines lines;
        OutboxSender sender(dir.path(), line, lines.sink());
        QCOMPARE(sender.send_waiting(), OutboxSender::Round::sent);
        sender.close();
        QVERIFY(lines.said.isEmpty());
        std::set<std::pair<QString, qint64>> on_server;
        QVERIFY2(server_presses(database, on_server), "a press is on the server twice");
        QVERIFY(on_server == local_presses(dir.path()));
        QCOMPARE(server->value(database, QStringLiteral("SELECT count(*) FROM sessions")).toInt(),
                 rounds);
    }
};

} // namespace halvoro

int main(int argc, char** argv) {
    return halvoro::record_test_main<halvoro::TestRecordServer>(argc, argv);
}

#include "test_record_server.moc"
