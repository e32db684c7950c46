// SPDX-License-Identifier: GPL-3.0-or-later
// The record's players as the progress window and its command line handle them: listed with the
// last to practise first, found by name as the game finds them, exported one at a time, renamed
// and added under the game's rules for names, and deleted with all that is theirs.
#include "progress/core/csv_export.h"
#include "progress/core/player_changes.h"
#include "progress/core/players.h"
#include "progress/core/queries.h"
#include "progress/core/record_eraser.h"
#include "progress/core/record_file.h"
#include "record/record_layout.h"
#include "rules/player_name.h"

#include "record_fixture.h"
#include "small_record.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace halvoro;
using namespace halvoro::progress;
using namespace halvoro::progress::testing;

namespace {

// The small record's players.
constexpr qint64 unnamed_id = 1;
// The delete test writes these ids out as 2 and 3 in its SQL text, so a change here must be made
// there too.
constexpr qint64 ana_id = 2;
constexpr qint64 li_id = 3;
// The quotes and the comma force CSV quoting, and the mixed case gives the lookups something to
// fold.
const QString ana = QStringLiteral("Ana \"Quick\", Jr.");
// The line feed makes this a name the game's rules refuse, though the record can hold it. It also
// splits a CSV row over two lines.
const QString li = QStringLiteral("小明\nLi");
// Only in Ana's device test, to look for on disk.
constexpr char device_marker[] = "device-marker-7731-ana";

// A file that cannot be opened reads as empty, so a search for a trace in a "-wal" file that does
// not exist finds nothing.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A device test of one sequence and one trial for the player, through the layout's own inserts.
void add_device_test(const QSqlDatabase& db, qint64 player_id, const QString& device_name) {
    // Values are bound by position, so each list must follow the column order of the table's
    // insert statement. The new row's id is returned for the rows below it to refer to.
    const auto insert = [&db](const layout::Table& table, const QVariantList& values) {
        QSqlQuery query(db);
        query.prepare(layout::insert_statement(table));
        for (const QVariant& value : values)
            query.addBindValue(value);
        // QVERIFY leaves its function without a value, which a lambda that returns an id cannot
        // do, so a failed insert aborts the whole run.
        if (!query.exec())
            qFatal("device test row: %s", qPrintable(query.lastError().text()));
        return query.lastInsertId();
    };
    const QVariant test =
        insert(layout::device_tests, {player_id, u"2026-03-02T10:00:00.000Z"_qs, u"en"_qs, u"1"_qs,
                                      4.0, true, 0.9, 4.2, 0.04});
    const QVariant sequence =
        insert(layout::device_sequences, {test, 1, u"mouse"_qs, device_name, 80.0, 8.0, 320.0, 32.0,
                                          3.3, 13, 0, 318.0, 700.0, 5.0, 20.0, 4.1, 4.3});
    // The chain is test, sequence, trial, each holding the id of the one above. One call therefore
    // adds one row to each of the three tables, which the delete test counts.
    insert(layout::device_trials,
           {sequence, 1, 0, 7, 400.0, 140.0, 400.0, 460.0, 401.0, 459.0, 319.0, 319.0, 700.0, true,
            u"mouse"_qs, device_name, qint64(1000), qint64(1090)});
}

// Returns the first column of the first row. A query that fails gives -1, which no COUNT can
// equal, so an SQL error fails the comparison instead of passing for zero.
qint64 count(const QString& path, const QString& sql) {
    const RecordConnection record(path);
    QSqlQuery query(record.database());
    return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
}

// The ids in a CSV's first column, row by row: a name's quoted line feed starts no row of digits.
QList<qint64> first_column_ids(const QByteArray& csv) {
    QList<qint64> ids;
    // With the multiline option, ^ matches after every line feed, not just at the start of the
    // text. A row "3,..." gives 3, while the second half of Li's name starts with a letter and
    // gives nothing.
    static const QRegularExpression row(QStringLiteral("^(\\d+),"),
                                        QRegularExpression::MultilineOption);
    // Matches come from left to right, so the ids keep the order of the rows and comparing them
    // checks the order as well.
    for (auto match = row.globalMatch(QString::fromUtf8(csv)); match.hasNext();)
        ids.push_back(match.next().captured(1).toLongLong());
    return ids;
}

} // namespace

class TestProgressPlayers : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run, so files outlive the test that wrote them and init() has to
    // clear the record away.
    QTemporaryDir dir;
    QString path;

private slots:
    // Qt Test calls this before each test function and again before each data row, so a test may
    // change or delete players without affecting the next.
    void init() {
        QVERIFY(dir.isValid());
        path = dir.filePath(QStringLiteral("practice.sqlite"));
        // SQLite keeps recent changes in "-wal" and its index in "-shm". Left behind, they could
        // be taken for part of the new database of the same name, so all three go together.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1StringView(suffix));
        write_small_record(path);
        {
            // The inner block destroys this handle before removeDatabase() runs; Qt warns about a
            // connection still in use when a handle outlives it.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("devices"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            add_device_test(db, ana_id, QLatin1StringView(device_marker));
            // Li gets a test too, so that deleting Ana's has something it must leave in place.
            add_device_test(db, li_id, QStringLiteral("Li's mouse"));
            db.close();
        }
        // Frees the connection name, which the next init() registers again.
        QSqlDatabase::removeDatabase(QStringLiteral("devices"));
    }

    void players_are_listed_last_practised_first() {
        const RecordConnection record(path);
        const auto players = fetch_players(record.database());
        QVERIFY2(players.ok(), qPrintable(players.error));
        // Li's last session started 2026-03-03, Ana's 2026-03-02; the unnamed player has none.
        QCOMPARE(players.value,
                 (std::vector<PlayerEntry>{{li_id, li, 2, u"2026-03-03T08:00:00.000Z"_qs},
                                           {ana_id, ana, 2, u"2026-03-02T23:30:00.000Z"_qs},
                                           {unnamed_id, u""_qs, 0, {}}}));
        // Each session carries its player, and the list carries the players.
        const auto list = fetch_session_list(record.database());
        QVERIFY2(list.ok(), qPrintable(list.error));
        // Whole entries are compared, session counts and last starts included, so the two fetches
        // must agree on everything they say of a player.
        QCOMPARE(list.value.players, players.value);
        std::vector<std::pair<qint64, QString>> owners;
        for (const SessionSummary& session : list.value.sessions)
            owners.emplace_back(session.player_id, session.player_name);
        // Ana has sessions 1 and 3 and Li has 2 and 4, so the owners alternate.
        QCOMPARE(owners, (std::vector<std::pair<qint64, QString>>{
                             {ana_id, ana}, {li_id, li}, {ana_id, ana}, {li_id, li}}));
    }

    void players_are_found_as_the_game_finds_them_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("found"); // 0: none
        QTest::newRow("exact") << ana << ana_id;
        // Leading spaces, a trailing tab and the case of letters make no difference to the search.
        QTest::newRow("other case and spaces") << u"  ANA \"quick\", jr.\t"_qs << ana_id;
        // Only the whole name counts: "Ana" is just the start of hers.
        QTest::newRow("nobody of that name") << u"Ana"_qs << qint64(0);
        // A refused name finds nobody but is no error, since the test requires ok() for every row.
        QTest::newRow("a name the game refuses") << li << qint64(0);
        // The record does have a player with an empty name, yet blank input must not find that
        // one.
        QTest::newRow("empty") << u"   "_qs << qint64(0);
    }
    void players_are_found_as_the_game_finds_them() {
        QFETCH(QString, typed);
        QFETCH(qint64, found);
        const RecordConnection record(path);
        const auto player = find_player(record.database(), typed);
        QVERIFY2(player.ok(), qPrintable(player.error));
        QCOMPARE(player.value ? player.value->id : 0, found);
    }

    void exports_follow_the_player_data() {
        QTest::addColumn<int>("table");
        QTest::addColumn<std::optional<qint64>>("player");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("name"); // in every row; empty for every player
        const int presses = int(CsvTable::presses);
        const int sessions = int(CsvTable::sessions);
        // Press 8 belongs to a session the record does not list, so to nobody's.
        QTest::newRow("presses, Ana")
            << presses << std::optional(ana_id) << QList<qint64>{1, 2, 3, 4} << ana;
        // A set id without presses gives no rows, whereas an unset one, as in the next row, gives
        // all eight. The unnamed player must not be mistaken for everyone.
        QTest::newRow("presses, the unnamed player")
            << presses << std::optional(unnamed_id) << QList<qint64>{} << QString();
        // Presses 1 to 4 are Ana's and 8 is nobody's, which leaves 5 to 7 for Li.
        QTest::newRow("presses, everyone") << presses << std::optional<qint64>()
                                           << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8} << QString();
        QTest::newRow("sessions, Ana")
            << sessions << std::optional(ana_id) << QList<qint64>{1, 3} << ana;
        QTest::newRow("sessions, everyone")
            << sessions << std::optional<qint64>() << QList<qint64>{1, 2, 3, 4} << QString();
    }
    void exports_follow_the_player() {
        QFETCH(int, table);
        QFETCH(std::optional<qint64>, player);
        QFETCH(QList<qint64>, ids);
        QFETCH(QString, name);
        const RecordConnection record(path);
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        SessionFilter filter;
        filter.player_id = player;
        const CsvResult result = write_csv(record.database(), out, CsvTable(table), filter);
        QVERIFY2(result.ok(), qPrintable(result.error));
        // The header is not counted: four presses give 4 rows.
        QCOMPARE(result.rows, qint64(ids.size()));
        QCOMPARE(first_column_ids(out.data()), ids);
        // The name as a quoted field in every row: its commas and quotes kept.
        if (!name.isEmpty())
            QCOMPARE(out.data().count("\"Ana \"\"Quick\"\", Jr.\""), ids.size());
    }

    void a_deleted_player_is_gone_with_all_that_is_theirs() {
        // The marker must be on disk beforehand, in the database or still in the write-ahead log,
        // or its absence after the delete would prove nothing.
        QVERIFY(read_all(path).contains(device_marker) ||
                read_all(path + "-wal").contains(device_marker));
        const EraseResult erased = erase_player(path, ana_id);
        QVERIFY2(erased.ok(), qPrintable(erased.error));
        QCOMPARE(erased.presses, qint64(4));
        QCOMPARE(erased.sessions, qint64(2));
        QCOMPARE(erased.device_tests, qint64(1));

        QCOMPARE(count(path, u"SELECT COUNT(*) FROM players WHERE id = 2"_qs), 0);
        // Everyone else's is all there: Li's three presses and the unlisted session's one.
        QCOMPARE(count(path, u"SELECT COUNT(*) FROM players"_qs), 2);
        QCOMPARE(count(path, u"SELECT COUNT(*) FROM sessions WHERE player_id = 3"_qs), 2);
        QCOMPARE(count(path, u"SELECT COUNT(*) FROM presses"_qs), 4);
        QCOMPARE(count(path, u"SELECT COUNT(*) FROM device_tests WHERE player_id = 3"_qs), 1);
        // Two sequences existed, one for each player, so 1 shows that the delete reached the
        // tables below device_tests.
        QCOMPARE(count(path, u"SELECT COUNT(*) FROM device_sequences"_qs), 1);
        QCOMPARE(count(path, u"SELECT COUNT(*) FROM device_trials"_qs), 1);
        // Not a byte of them left in the file: the name nor the device test.
        for (const QByteArray& trace : {QByteArray("Quick"), QByteArray(device_marker)}) {
            // Row counts cannot show this: SQLite may leave a deleted row's bytes in free space
            // until they are overwritten.
            QVERIFY2(!read_all(path).contains(trace), trace.constData());
            QVERIFY2(!read_all(path + "-wal").contains(trace), trace.constData());
        }
    }

    void names_follow_the_games_rules_data() {
        QTest::addColumn<qint64>("renamed"); // 0: a new player
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("kept"); // the name as taken, trimmed; empty when refused
        const int none = int(PlayerChangeResult::Failure::none);
        const int refused = int(PlayerChangeResult::Failure::name_refused);
        const int taken = int(PlayerChangeResult::Failure::name_taken);
        QTest::newRow("new, trimmed") << qint64(0) << u"  Bea  "_qs << none << u"Bea"_qs;
        QTest::newRow("new, Chinese") << qint64(0) << u"小華"_qs << none << u"小華"_qs;
        QTest::newRow("new, markup is only text")
            << qint64(0) << u"<b>Bo</b>"_qs << none << u"<b>Bo</b>"_qs;
        // A taken name is still handed back in the result, unlike a refused one, which comes back
        // empty.
        QTest::newRow("new, another's name in other case")
            << qint64(0) << u"ANA \"QUICK\", JR."_qs << taken << u"ANA \"QUICK\", JR."_qs;
        QTest::newRow("new, empty") << qint64(0) << u" "_qs << refused << QString();
        QTest::newRow("new, 65 characters")
            << qint64(0) << QString(65, u'x') << refused << QString();
        QTest::newRow("new, a line feed") << qint64(0) << u"a\nb"_qs << refused << QString();
        // The check for a taken name has to leave out the player being renamed, whose own key
        // matches here.
        QTest::newRow("rename, own name in another case")
            << ana_id << u"ana \"quick\", jr."_qs << none << u"ana \"quick\", jr."_qs;
        QTest::newRow("rename, to another's name") << unnamed_id << ana << taken << ana;
        // The quote and the semicolons must be stored as part of the name. Were they run as SQL,
        // the fetch of players afterwards would fail.
        QTest::newRow("rename, SQL is only text") << ana_id << u"x'); DROP TABLE players; --"_qs
                                                  << none << u"x'); DROP TABLE players; --"_qs;
        QTest::newRow("rename, a player the record lacks")
            << qint64(99) << u"Cy"_qs << int(PlayerChangeResult::Failure::no_such_player)
            << u"Cy"_qs;
    }
    void names_follow_the_games_rules() {
        QFETCH(qint64, renamed);
        QFETCH(QString, typed);
        QFETCH(int, failure);
        QFETCH(QString, kept);
        const PlayerChangeResult result =
            renamed == 0 ? add_player(path, typed) : rename_player(path, renamed, typed);
        QCOMPARE(int(result.failure), failure);
        QCOMPARE(result.name, kept);
        const RecordConnection record(path);
        const auto players = fetch_players(record.database());
        QVERIFY(players.ok());
        // The small record has three players and only a successful addition makes a fourth. The 0
        // stands for Failure::none, so that enumerator must keep this value.
        const qint64 expected_players = renamed == 0 && failure == 0 ? 4 : 3;
        QCOMPARE(qint64(players.value.size()), expected_players);
        if (failure != 0)
            return;
        // Found again by its name, as the game would find it when told to play as it.
        const auto found = find_player(record.database(), kept);
        QVERIFY(found.value);
        QCOMPARE(found.value->name, kept);
        QCOMPARE(found.value->id, result.player_id);
        // The stored key must be the one player_name_key() computes, on exactly one row. Quotes
        // are doubled for the SQL literal, so x' becomes x''.
        QCOMPARE(count(path, QStringLiteral("SELECT COUNT(*) FROM players WHERE name_key = '%1'")
                                 .arg(player_name_key(kept).replace(u'\'', u"''"_qs))),
                 1);
    }

    void a_player_added_before_any_game_makes_the_record() {
        // Nothing has made the "new" folder yet, so add_player() has to create it as well as the
        // record.
        const QString fresh = dir.filePath(QStringLiteral("new/practice.sqlite"));
        const PlayerChangeResult result = add_player(fresh, QStringLiteral("Dee"));
        QVERIFY2(result.ok(), qPrintable(result.error));
        const RecordConnection record(fresh);
        QCOMPARE(record.status().version, layout::version);
        const auto players = fetch_players(record.database());
        // Beside the unnamed player every record has.
        QCOMPARE(players.value.size(), std::size_t(2));
        // Neither player has a session to sort by, and the unnamed one is expected first.
        QCOMPARE(players.value[0].name, QString());
        QCOMPARE(players.value[1].name, u"Dee"_qs);
    }
};

QTEST_GUILESS_MAIN(TestProgressPlayers)
#include "test_progress_players.moc"
