// SPDX-License-Identifier: GPL-3.0-or-later
// One table of what the writer must do with what the game reports, run against both stores: the
// machine's SQLite file and a real PostgreSQL server started for this test. Each case's rows are
// read back by plain SQL of their own and checked against the reports that made them.
#include "record/record_file.h"
#include "record/record_layout.h"
#include "record/server_layout.h"
#include "record/server_store.h"
#include "record/sqlite_store.h"

#include "pg_kit.h"
#include "record_kit.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

namespace halvoro {

namespace {

using Batch = std::vector<RecordEvent>;
using Script = std::vector<Batch>;

UtcTime at_second(int second) {
    return UtcTime(std::chrono::seconds(1'800'000'000 + second));
}

SessionStart session_of(const QString& player, const QString& difficulty = QStringLiteral("easy")) {
    return {QStringLiteral("en"), difficulty, QStringLiteral("1.2.3"), player};
}

PressJudged press(int level, int index, int second) {
    Judgment judgment = numbered_judgment(level, index);
    judgment.right = index % 2 == 0;
    return {judgment, at_second(second)};
}

// What a case must leave in the store, worked out from its reports by the case itself.
struct Expected {
    // Per session in order of start: player, presses, levels completed, stray presses, ended.
    struct Session {
        QString player;
        int presses = 0;
        int levels_completed = 0;
        int stray_presses = 0;
        bool ended = false;
        QString difficulty = QStringLiteral("easy");
    };
    std::vector<Session> sessions;
};

struct Case {
    Script script;
    Expected expected;
};

Case one_session() {
    Case c;
    c.script = {{SessionStarted{session_of({}), at_second(0)}, press(1, 0, 1), press(1, 1, 2)},
                {press(1, 2, 3), LevelEnded{2, true}, SessionEnded{at_second(9)}}};
    c.expected.sessions = {{{}, 3, 1, 2, true}};
    return c;
}

Case new_difficulty_ends_the_session_before() {
    Case c;
    c.script = {{SessionStarted{session_of({}), at_second(0)}, press(1, 0, 1), LevelEnded{0, false},
                 SessionStarted{session_of({}, QStringLiteral("hard")), at_second(5)},
                 press(1, 0, 6), press(1, 1, 7)}};
    c.expected.sessions = {{{}, 1, 0, 0, true}, {{}, 2, 0, 0, false, QStringLiteral("hard")}};
    return c;
}

Case named_players_each_their_own() {
    Case c;
    const QString markup = QStringLiteral("<b>Ana</b>");
    const QString chinese = QStringLiteral("小明");
    c.script = {{SessionStarted{session_of(markup), at_second(0)}, press(2, 0, 1)},
                {SessionStarted{session_of(chinese), at_second(10)}, press(3, 0, 11),
                 press(3, 1, 12), LevelEnded{1, true}},
                {SessionStarted{session_of(markup.toUpper()), at_second(20)}, press(1, 0, 21)}};
    // Names are one player without regard to case: the third session is the first player's.
    c.expected.sessions = {
        {markup, 1, 0, 0, true}, {chinese, 2, 1, 1, true}, {markup, 1, 0, 0, false}};
    return c;
}

Case presses_outside_a_session_are_dropped() {
    Case c;
    c.script = {{press(1, 0, 0), LevelEnded{3, true}},
                {SessionStarted{session_of({}), at_second(5)}, press(1, 1, 6),
                 SessionEnded{at_second(7)}, press(1, 2, 8)}};
    c.expected.sessions = {{{}, 1, 0, 0, true}};
    return c;
}

Case many_presses_in_one_batch() {
    Case c;
    Batch batch{SessionStarted{session_of({}), at_second(0)}};
    constexpr int presses = 300;
    for (int i = 0; i < presses; ++i)
        batch.push_back(press(1 + i / 100, i, 1 + i));
    c.script = {batch};
    c.expected.sessions = {{{}, presses, 0, 0, false}};
    return c;
}

Case by_name(const QString& name) {
    if (name == u"one session")
        return one_session();
    if (name == u"new difficulty")
        return new_difficulty_ends_the_session_before();
    if (name == u"named players")
        return named_players_each_their_own();
    if (name == u"outside a session")
        return presses_outside_a_session_are_dropped();
    return many_presses_in_one_batch();
}

const QStringList case_names{QStringLiteral("one session"), QStringLiteral("new difficulty"),
                             QStringLiteral("named players"), QStringLiteral("outside a session"),
                             QStringLiteral("many presses")};

QList<QVariantList> rows_of(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    QList<QVariantList> all;
    if (!query.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return all;
    }
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        all << row;
    }
    return all;
}

} // namespace

class TestRecordStores : public QObject {
    Q_OBJECT

    std::unique_ptr<PgServer> server;

private slots:
    void initTestCase() {
        server = std::make_unique<PgServer>();
        QVERIFY2(server->ok(), qPrintable(server->error()));
    }
    void cleanupTestCase() { server.reset(); }

    void each_store_keeps_what_was_reported_data() {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("name");
        for (const QString& name : case_names) {
            for (const char* store : {"sqlite", "postgresql"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 on %2").arg(name, QLatin1String(store))))
                    << QString::fromLatin1(store) << name;
        }
    }
    void each_store_keeps_what_was_reported() {
        QFETCH(QString, store);
        QFETCH(QString, name);
        const Case c = by_name(name);
        const QTemporaryDir dir;
        std::unique_ptr<RecordStore> kept;
        QString reader_name = QStringLiteral("reader");
        QString database;
        if (store == u"sqlite") {
            kept = std::make_unique<SqliteStore>(dir.path());
        } else {
            database = server->make_database();
            QVERIFY2(!database.isEmpty(), qPrintable(server->last_sql_error()));
            {
                QSqlDatabase admin =
                    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), reader_name);
                admin.setConnectOptions(server->line(database));
                QVERIFY(admin.open());
                const auto refusal = init_server_layout(admin);
                QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
            }
            QSqlDatabase::removeDatabase(reader_name);
            kept = std::make_unique<ServerStore>(server->line(database));
        }
        const OpenOutcome opened = kept->open();
        QVERIFY2(opened.opened, qPrintable(opened.failure));
        for (const Batch& batch : c.script)
            QCOMPARE(kept->write(batch), RecordStore::Outcome::written);
        kept->close();

        {
            QSqlDatabase db;
            if (store == u"sqlite") {
                db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), reader_name);
                db.setDatabaseName(record_file_path(dir.path()));
            } else {
                db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), reader_name);
                db.setConnectOptions(server->line(database));
            }
            QVERIFY(db.open());
            const QList<QVariantList> sessions = rows_of(
                db, QStringLiteral("SELECT p.name, s.presses, s.levels_completed, s.stray_presses,"
                                   " s.ended_utc IS NOT NULL, s.difficulty, s.uuid, s.id"
                                   " FROM sessions s JOIN players p ON p.id = s.player_id"
                                   " ORDER BY s.started_utc"));
            QCOMPARE(sessions.size(), qsizetype(c.expected.sessions.size()));
            QSet<QString> uuids;
            for (qsizetype i = 0; i < sessions.size(); ++i) {
                const QVariantList& row = sessions[i];
                const Expected::Session& expected = c.expected.sessions[std::size_t(i)];
                QCOMPARE(row[0].toString(), expected.player);
                QCOMPARE(row[1].toInt(), expected.presses);
                QCOMPARE(row[2].toInt(), expected.levels_completed);
                QCOMPARE(row[3].toInt(), expected.stray_presses);
                QCOMPARE(row[4].toBool(), expected.ended);
                QCOMPARE(row[5].toString(), expected.difficulty);
                QVERIFY(!QUuid::fromString(row[6].toString()).isNull());
                uuids.insert(row[6].toString());
                // The presses the session holds are numbered 1, 2, 3, ... in the order reported,
                // and each is the press the game reported, right or wrong as it was judged.
                const QList<QVariantList> presses =
                    rows_of(db, QStringLiteral("SELECT sequence, circle_index, level,"
                                               " CASE WHEN judged_right THEN 1 ELSE 0 END, hold_ms,"
                                               " label, pointer FROM presses WHERE session_id = %1"
                                               " ORDER BY id")
                                    .arg(row[7].toLongLong()));
                QCOMPARE(presses.size(), qsizetype(expected.presses));
                for (qsizetype p = 0; p < presses.size(); ++p) {
                    QCOMPARE(presses[p][0].toLongLong(), p + 1);
                    const int index = presses[p][1].toInt();
                    QCOMPARE(presses[p][3].toInt(), index % 2 == 0 ? 1 : 0);
                    QCOMPARE(presses[p][4].toInt(), int(floor_ms(sample_judgment().hold)));
                    QCOMPARE(presses[p][5].toString(),
                             layout::as_text(layout::label_name(sample_judgment().action)));
                    QCOMPARE(presses[p][6].toString(),
                             layout::as_text(layout::pointer_name(sample_judgment().pointer)));
                }
            }
            QCOMPARE(uuids.size(), sessions.size());
            db.close();
        }
        QSqlDatabase::removeDatabase(reader_name);
    }
};

} // namespace halvoro

int main(int argc, char** argv) {
    return halvoro::record_test_main<halvoro::TestRecordStores>(argc, argv);
}

#include "test_record_stores.moc"
