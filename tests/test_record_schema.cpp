// SPDX-License-Identifier: GPL-3.0-or-later
// The record's layout and its versions: the tables and indexes a new file gets, the upgrade path,
// and a current file left as it was when opened again.
#include "record/record_file.h"
#include "record/record_schema.h"
#include "record/sqlite_practice_log.h"

#include "record_kit.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace halvoro {

namespace {

// Every table's columns (name, type, not null, default) and every index (its table, whether it
// is unique, its columns), as SQLite reports them: two files alike here read alike.
QStringList layout_of(RecordReader& reader) {
    QStringList layout;
    for (const QVariantList& table : reader.rows(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QString name = table.at(0).toString();
        for (const QVariantList& column :
             reader.rows(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk"
                                        " FROM pragma_table_info('%1')")
                             .arg(name)))
            layout << name + u':' + column.at(0).toString() + u' ' + column.at(1).toString() +
                          u' ' + column.at(2).toString() + u' ' + column.at(3).toString() + u' ' +
                          column.at(4).toString();
    }
    for (const QVariantList& index : reader.rows(QStringLiteral(
             "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"
             " ORDER BY name"))) {
        QStringList columns;
        for (const QVariantList& column :
             reader.rows(QStringLiteral("SELECT name FROM pragma_index_info('%1')")
                             .arg(index.at(0).toString())))
            columns << column.at(0).toString();
        const bool unique =
            reader
                .value(QStringLiteral("SELECT \"unique\" FROM pragma_index_list('%1')"
                                      " WHERE name = '%2'")
                           .arg(index.at(1).toString(), index.at(0).toString()))
                .toInt() == 1;
        layout << index.at(0).toString() + u'(' + columns.join(u',') + u')' +
                      (unique ? QStringLiteral(" unique") : QString());
    }
    return layout;
}

} // namespace

// The columns of the first version's sessions and presses.
const QString first_version_session_columns = QStringLiteral(
    "id, player_id, started_utc, ended_utc, language, difficulty, game_version, levels_completed,"
    " presses, stray_presses");
const QString first_version_press_columns = QStringLiteral(
    "id, session_id, pressed_utc, level, difficulty, circle_index, circle_x_px, circle_y_px, label,"
    " threshold_ms, tolerance_ms, hold_ms, error_ms, judged_right, pointer, press_dx_px,"
    " press_dy_px, stray_px, reaction_ms");

class TestRecordSchema : public QObject {
    Q_OBJECT

private slots:
    void new_file_has_the_layout() {
        const QTemporaryDir dir;
        SqlitePracticeLog(dir.path(), QString::fromLatin1(test_log_version)).close();
        RecordReader reader(record_file_path(dir.path()));
        QCOMPARE(reader.value(QStringLiteral("PRAGMA user_version")), QVariant(record_version));
        QCOMPARE(reader.value(QStringLiteral("PRAGMA journal_mode")), QVariant("wal"));
        const auto columns = [&](const QString& table) {
            QStringList all;
            for (const QVariantList& column :
                 reader.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
                all << column.at(1).toString() + QLatin1Char(' ') + column.at(2).toString() +
                           (column.at(3).toInt() ? QStringLiteral(" NOT NULL") : QString());
            return all.join(QStringLiteral(", "));
        };
        QCOMPARE(columns(QStringLiteral("players")),
                 QStringLiteral("id INTEGER, name VARCHAR(200) NOT NULL, "
                                "created_utc VARCHAR(24) NOT NULL, name_key VARCHAR(200) NOT NULL, "
                                "last_chosen_utc VARCHAR(24)"));
        QCOMPARE(columns(QStringLiteral("sessions")),
                 QStringLiteral("id INTEGER, player_id INTEGER NOT NULL, started_utc VARCHAR(24) "
                                "NOT NULL, ended_utc VARCHAR(24), language VARCHAR(8) NOT NULL, "
                                "difficulty VARCHAR(16) NOT NULL, game_version VARCHAR(32) NOT "
                                "NULL, levels_completed INTEGER NOT NULL, presses INTEGER NOT "
                                "NULL, stray_presses INTEGER NOT NULL, uuid VARCHAR(36) NOT NULL"));
        QCOMPARE(
            columns(QStringLiteral("presses")),
            QStringLiteral(
                "id INTEGER, session_id INTEGER NOT NULL, pressed_utc VARCHAR(24) NOT NULL, "
                "level INTEGER NOT NULL, difficulty VARCHAR(16) NOT NULL, circle_index "
                "INTEGER NOT NULL, circle_x_px INTEGER NOT NULL, circle_y_px INTEGER NOT "
                "NULL, label VARCHAR(8) NOT NULL, threshold_ms INTEGER NOT NULL, "
                "tolerance_ms INTEGER NOT NULL, hold_ms INTEGER NOT NULL, error_ms INTEGER "
                "NOT NULL, judged_right BOOLEAN NOT NULL, pointer VARCHAR(8) NOT NULL, "
                "press_dx_px INTEGER NOT NULL, press_dy_px INTEGER NOT NULL, stray_px DOUBLE "
                "PRECISION NOT NULL, reaction_ms INTEGER NOT NULL, sequence INTEGER NOT NULL"));
        QCOMPARE(columns(QStringLiteral("goals")),
                 QStringLiteral("player_id INTEGER NOT NULL, label VARCHAR(8) NOT NULL, "
                                "share_right_percent INTEGER, spread_ms INTEGER, "
                                "set_utc VARCHAR(24) NOT NULL"));
        QCOMPARE(columns(QStringLiteral("outbox")),
                 QStringLiteral("session_uuid VARCHAR(36), sent_sequence INTEGER NOT NULL, "
                                "sent_counts VARCHAR(80) NOT NULL"));
        const auto indexed = [&](const QString& index) {
            QStringList names;
            for (const QVariantList& column :
                 reader.rows(QStringLiteral("PRAGMA index_info(%1)").arg(index)))
                names << column.at(2).toString();
            return names.join(QLatin1Char(','));
        };
        QCOMPARE(indexed(QStringLiteral("sessions_by_start")), QStringLiteral("started_utc"));
        QCOMPARE(indexed(QStringLiteral("presses_by_session")),
                 QStringLiteral("session_id,label,pointer,judged_right,error_ms,reaction_ms"));
        QCOMPARE(indexed(QStringLiteral("presses_by_time")), QStringLiteral("pressed_utc"));
        QCOMPARE(indexed(QStringLiteral("players_by_name_key")), QStringLiteral("name_key"));
        QCOMPARE(indexed(QStringLiteral("sessions_by_player")),
                 QStringLiteral("player_id,started_utc"));
        QCOMPARE(indexed(QStringLiteral("sessions_by_uuid")), QStringLiteral("uuid"));
        QCOMPARE(indexed(QStringLiteral("presses_by_sequence")),
                 QStringLiteral("session_id,sequence"));
        QCOMPARE(indexed(QStringLiteral("goals_by_player")), QStringLiteral("player_id,label"));
        const QList<QVariantList> players =
            reader.rows(QStringLiteral("SELECT id, name, created_utc FROM players"));
        QCOMPARE(players.size(), 1);
        QCOMPARE(players.first().at(0), QVariant(1));
        QCOMPARE(players.first().at(1), QVariant(QString()));
        QVERIFY(is_utc_text(players.first().at(2).toString()));
    }

    void upgrade_goes_step_by_step_and_only_up_data() {
        QTest::addColumn<int>("from_version");
        QTest::addColumn<bool>("works");
        QTest::newRow("from an empty file") << 0 << true;
        QTest::newRow("below any version") << -1 << false;
        QTest::newRow("already current") << record_version << false;
        QTest::newRow("from a newer version") << record_version + 1 << false;
    }
    void upgrade_goes_step_by_step_and_only_up() {
        QFETCH(int, from_version);
        QFETCH(bool, works);
        const QString name =
            QStringLiteral("upgrade %1").arg(QLatin1String(QTest::currentDataTag()));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            const SqlFailure failure = upgrade_record(db, from_version, QStringLiteral("now"));
            QCOMPARE(!failure.has_value(), works);
            const SqlValue version = query_value(db, QStringLiteral("PRAGMA user_version"));
            QCOMPARE(version.value.toInt(), works ? record_version : 0);
            const SqlValue tables =
                query_value(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            QCOMPARE(tables.value.toInt() > 0, works);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // A game killed just after it made the file leaves it empty; the next one makes the tables.
    void empty_file_becomes_a_record() {
        const QTemporaryDir dir;
        QFile empty(record_file_path(dir.path()));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        SqlitePracticeLog log(dir.path(), QString::fromLatin1(test_log_version));
        log.start_session({QStringLiteral("en"), QStringLiteral("easy"), {}, {}});
        log.record_judgment(sample_judgment());
        log.close();
        RecordReader reader(record_file_path(dir.path()));
        QCOMPARE(reader.value(QStringLiteral("PRAGMA user_version")), QVariant(record_version));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM presses")), QVariant(1));
    }

    void a_record_of_the_first_version_is_upgraded_in_place_with_nothing_lost() {
        // Written by the game before players had names: two sessions of the unnamed player.
        const QString kept = QFINDTESTDATA("fixtures/practice-v1.sqlite");
        QVERIFY(!kept.isEmpty());
        const QTemporaryDir dir;
        QVERIFY(QFile::copy(kept, record_file_path(dir.path())));
        QFile::setPermissions(record_file_path(dir.path()), QFile::ReadOwner | QFile::WriteOwner);
        // The rows the first version held, by their places: the game adds rows after them.
        const auto first_version_rows = [&](qint64 players, qint64 sessions, qint64 presses) {
            RecordReader reader(record_file_path(dir.path()));
            QList<QVariantList> all = reader.rows(
                QStringLiteral("SELECT id, name, created_utc FROM players ORDER BY id LIMIT %1")
                    .arg(players));
            // Every column the first version had, by name: later versions add their own.
            all << reader.rows(QStringLiteral("SELECT %1 FROM sessions ORDER BY id LIMIT %2")
                                   .arg(first_version_session_columns)
                                   .arg(sessions));
            all << reader.rows(QStringLiteral("SELECT %1 FROM presses ORDER BY id LIMIT %2")
                                   .arg(first_version_press_columns)
                                   .arg(presses));
            return all;
        };
        qint64 players = 0, sessions = 0, presses = 0;
        {
            RecordReader reader(record_file_path(dir.path()));
            QCOMPARE(reader.value(QStringLiteral("PRAGMA user_version")), QVariant(1));
            players = reader.value(QStringLiteral("SELECT count(*) FROM players")).toLongLong();
            sessions = reader.value(QStringLiteral("SELECT count(*) FROM sessions")).toLongLong();
            presses = reader.value(QStringLiteral("SELECT count(*) FROM presses")).toLongLong();
        }
        QCOMPARE(players, 1);
        QVERIFY(sessions >= 2 && presses > 10);
        const QList<QVariantList> before = first_version_rows(players, sessions, presses);

        SqlitePracticeLog log(dir.path(), QString::fromLatin1(test_log_version));
        log.start_session(
            {QStringLiteral("en"), QStringLiteral("easy"), {}, QStringLiteral("Ana")});
        log.record_judgment(sample_judgment());
        log.close();

        // Every row the first version held is there as it was, and the file reads as a new one.
        QCOMPARE(first_version_rows(players, sessions, presses), before);
        RecordReader reader(record_file_path(dir.path()));
        QCOMPARE(reader.value(QStringLiteral("PRAGMA user_version")), QVariant(record_version));
        QCOMPARE(reader.value(QStringLiteral("PRAGMA integrity_check")), QVariant("ok"));
        QCOMPARE(reader.rows(QStringLiteral("SELECT name, name_key FROM players ORDER BY id")),
                 (QList<QVariantList>{{QString(), QString()}, {"Ana", "ana"}}));
        QCOMPARE(reader.value(QStringLiteral(
                     "SELECT p.name FROM sessions s JOIN players p ON p.id = s.player_id"
                     " ORDER BY s.id DESC LIMIT 1")),
                 QVariant("Ana"));
        // The machine's keys: a uuid for each session, none twice, and each session's presses
        // numbered 1, 2, 3, ... in the order they were written; nothing is sent yet.
        QCOMPARE(reader.value(QStringLiteral("SELECT count(DISTINCT uuid) FROM sessions"
                                             " WHERE length(uuid) = 36")),
                 QVariant(sessions + 1));
        QCOMPARE(reader.value(QStringLiteral(
                     "SELECT count(*) FROM presses p WHERE sequence <> (SELECT count(*) FROM"
                     " presses q WHERE q.session_id = p.session_id AND q.id <= p.id)")),
                 QVariant(0));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM outbox")), QVariant(0));
        const QTemporaryDir fresh;
        SqlitePracticeLog(fresh.path(), QString::fromLatin1(test_log_version)).close();
        RecordReader made_new(record_file_path(fresh.path()));
        QCOMPARE(layout_of(reader), layout_of(made_new));
    }

    // A record of the version before goals, with a named player's sessions and presses in it: the
    // next game adds the goals' table and leaves every row as it was.
    void a_record_of_the_version_before_goals_is_upgraded_in_place() {
        const QTemporaryDir dir;
        {
            SqlitePracticeLog log(dir.path(), QString::fromLatin1(test_log_version));
            log.start_session(
                {QStringLiteral("en"), QStringLiteral("hard"), {}, QStringLiteral("Ana")});
            for (int i = 0; i < 12; ++i)
                log.record_judgment(numbered_judgment(1, i));
            log.end_level(1, 2, true);
            log.end_session();
        }
        const auto everything = [&] {
            RecordReader reader(record_file_path(dir.path()));
            QList<QVariantList> all = reader.rows(QStringLiteral("SELECT * FROM players"));
            all << reader.rows(QStringLiteral("SELECT * FROM sessions"));
            all << reader.rows(QStringLiteral("SELECT * FROM presses"));
            all << reader.rows(QStringLiteral("SELECT * FROM outbox"));
            return all;
        };
        {
            // As the version before goals left it: the same tables, less the goals'.
            RecordReader reader(record_file_path(dir.path()));
            QVERIFY2(reader.exec(QStringLiteral("DROP TABLE goals")), qPrintable(reader.error()));
            QVERIFY(reader.exec(QStringLiteral("PRAGMA user_version = 4")));
        }
        const QList<QVariantList> before = everything();
        QCOMPARE(before.size(), 2 + 1 + 12);

        SqlitePracticeLog(dir.path(), QString::fromLatin1(test_log_version)).close();

        QCOMPARE(everything(), before);
        RecordReader reader(record_file_path(dir.path()));
        QCOMPARE(reader.value(QStringLiteral("PRAGMA user_version")), QVariant(record_version));
        QCOMPARE(reader.value(QStringLiteral("SELECT count(*) FROM goals")), QVariant(0));
        const QTemporaryDir fresh;
        SqlitePracticeLog(fresh.path(), QString::fromLatin1(test_log_version)).close();
        RecordReader made_new(record_file_path(fresh.path()));
        QCOMPARE(layout_of(reader), layout_of(made_new));
    }

    void reopening_leaves_the_record_as_it_was() {
        const QTemporaryDir dir;
        {
            SqlitePracticeLog log(dir.path(), QString::fromLatin1(test_log_version));
            log.start_session({QStringLiteral("en"), QStringLiteral("easy"), {}, {}});
            for (int i = 0; i < 10; ++i)
                log.record_judgment(numbered_judgment(1, i));
            log.end_level(1, 2, true);
            log.end_session();
        }
        const auto everything = [&] {
            RecordReader reader(record_file_path(dir.path()));
            QList<QVariantList> all = reader.rows(QStringLiteral("SELECT * FROM players"));
            all << reader.rows(QStringLiteral("SELECT * FROM sessions"));
            all << reader.rows(QStringLiteral("SELECT * FROM presses"));
            all << reader.rows(QStringLiteral("PRAGMA user_version"));
            return all;
        };
        const QList<QVariantList> before = everything();
        QCOMPARE(before.size(), 1 + 1 + 10 + 1);
        SqlitePracticeLog(dir.path(), QString::fromLatin1(test_log_version)).close();
        QCOMPARE(everything(), before);
    }
};

} // namespace halvoro

int main(int argc, char** argv) {
    return halvoro::record_test_main<halvoro::TestRecordSchema>(argc, argv);
}

#include "test_record_schema.moc"
