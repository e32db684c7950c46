#include "progress/core/record_file.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <array>

namespace halvoro::progress {

namespace {

constexpr char record_file_name[] = "practice.sqlite";
// The game's application name, under which it keeps its data; this program has its own name.
constexpr char game_data_folder[] = "halvoro";

QAtomicInteger<quint64> connections_made;

QString next_connection_name() {
    return QStringLiteral("halvoro-progress-read-%1").arg(connections_made.fetchAndAddRelaxed(1));
}

// The columns every query and the CSV read; any other columns are left alone.
struct TableColumns {
    const char* table;
    std::array<const char*, 19> columns;
};
constexpr std::array<TableColumns, 3> needed_columns{{
    {"players", {"id", "name"}},
    {"sessions",
     {"id", "player_id", "started_utc", "difficulty", "levels_completed", "presses",
      "stray_presses"}},
    {"presses",
     {"id", "session_id", "pressed_utc", "level", "difficulty", "circle_index", "circle_x_px",
      "circle_y_px", "label", "threshold_ms", "tolerance_ms", "hold_ms", "error_ms", "judged_right",
      "pointer", "press_dx_px", "press_dy_px", "stray_px", "reaction_ms"}},
}};

} // namespace

QString default_record_path() {
    // The game's AppDataLocation: it sets no organisation and its application name is its own,
    // so its data sits in the generic data directory's halvoro/.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QLatin1StringView(game_data_folder) + u'/' +
                               QLatin1StringView(record_file_name));
}

QString error_words(const QSqlError& error) {
    const QString words = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return words.isEmpty() ? QStringLiteral("unknown SQLite error") : words;
}

RecordConnection::RecordConnection(const QString& path)
    : connection_name(next_connection_name()), file_path(path) {
    checked = open_and_check();
}

RecordConnection::~RecordConnection() {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_name);
}

QSqlDatabase RecordConnection::database() const {
    return QSqlDatabase::database(connection_name, false);
}

RecordStatus RecordConnection::open_and_check() {
    const QFileInfo file(file_path);
    if (!file.exists())
        return {RecordProblem::missing, {}, 0};
    if (!file.isFile())
        return {RecordProblem::unreadable, QStringLiteral("not a regular file"), 0};

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
    db.setDatabaseName(file_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return {RecordProblem::unreadable, error_words(db.lastError()), 0};

    // The first read of the file: SQLite checks its header here, and a database whose header
    // counts more pages than the file holds reads as damaged.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return {RecordProblem::damaged, error_words(query.lastError()), 0};
    const int version = query.value(0).toInt();
    if (version > record_version)
        return {RecordProblem::newer_version, {}, version};

    if (version < record_version) {
        // A database with nothing in it is a record the game has created but not yet written.
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema")) || !query.next())
            return {RecordProblem::damaged, error_words(query.lastError()), version};
        if (query.value(0).toLongLong() == 0)
            return {RecordProblem::missing, {}, version};
        return {RecordProblem::not_a_record, {}, version};
    }

    for (const TableColumns& table : needed_columns) {
        query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        query.addBindValue(QLatin1StringView(table.table));
        if (!query.exec())
            return {RecordProblem::damaged, error_words(query.lastError()), version};
        QStringList present;
        while (query.next())
            present << query.value(0).toString();
        for (const char* column : table.columns) {
            if (column != nullptr && !present.contains(QLatin1StringView(column)))
                return {RecordProblem::not_a_record, {}, version};
        }
    }
    return {RecordProblem::none, {}, version};
}

} // namespace halvoro::progress
