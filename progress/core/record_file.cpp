// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/record_file.h"

#include "record/record_open.h"
#include "record/server_layout.h"
#include "record/server_line.h"
#include "record/server_store.h"
#include "record/sql_dialect.h"
#include "record/sql_helpers.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <array>
#include <optional>

namespace halvoro::progress {

namespace {

constexpr char record_file_name[] = "practice.sqlite";
// The game's application name, under which it keeps its data; this program has its own name.
constexpr char game_data_folder[] = "halvoro";

QAtomicInteger<quint64> connections_made;

QString next_connection_name() {
    return QStringLiteral("halvoro-progress-read-%1").arg(connections_made.fetchAndAddRelaxed(1));
}

} // namespace

// What SQLite's header (the file's first 100 bytes) tells before SQLite opens the file: a file
// that is no database, one cut short, or one of a newer version is reported without SQLite
// touching it, which for a file in WAL mode would leave a shared-memory and a log file beside
// it. SQLite's own words for the same findings, so a file reads the same whichever finds it.
constexpr char not_a_database_words[] = "file is not a database";
constexpr char cut_short_words[] = "database disk image is malformed";
constexpr qint64 header_bytes = 100;
constexpr QByteArrayView sqlite_magic{"SQLite format 3\0", 16};
constexpr int page_size_offset = 16;
constexpr int write_version_offset = 18; // 2: WAL mode
constexpr int wal_mode = 2;
constexpr int change_counter_offset = 24;
constexpr int page_count_offset = 28;
constexpr int user_version_offset = 60;
constexpr int valid_for_offset = 92;
constexpr int largest_page_marker = 1; // a page size of 1 means 65536
constexpr qint64 largest_page_bytes = 65536;
constexpr qint64 smallest_page_bytes = 512;

quint32 big_endian_at(const QByteArray& bytes, int offset) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

std::optional<RecordStatus> check_header(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return RecordStatus{RecordProblem::unreadable, file.errorString(), 0};
    const qint64 size = file.size();
    if (size == 0)
        return std::nullopt; // an empty database: SQLite reads it without writing
    const QByteArray header = file.read(header_bytes);
    if (header.size() < header_bytes || !header.startsWith(sqlite_magic))
        return RecordStatus{RecordProblem::damaged, QLatin1StringView(not_a_database_words), 0};
    qint64 page_bytes =
        (quint8(header[page_size_offset]) << 8) | quint8(header[page_size_offset + 1]);
    if (page_bytes == largest_page_marker)
        page_bytes = largest_page_bytes;
    if (page_bytes < smallest_page_bytes || page_bytes > largest_page_bytes ||
        (page_bytes & (page_bytes - 1)) != 0)
        return RecordStatus{RecordProblem::damaged, QLatin1StringView(not_a_database_words), 0};

    // With a log beside it, the newest pages and the newest version may be in the log: SQLite
    // decides. Without one, the header is the whole truth.
    const QFileInfo log(path + QStringLiteral("-wal"));
    const bool wal = quint8(header[write_version_offset]) == wal_mode;
    if (wal && log.exists() && log.size() > 0)
        return std::nullopt;
    const bool count_valid =
        big_endian_at(header, change_counter_offset) == big_endian_at(header, valid_for_offset);
    const qint64 pages = big_endian_at(header, page_count_offset);
    if (count_valid && pages * page_bytes > size)
        return RecordStatus{RecordProblem::damaged, QLatin1StringView(cut_short_words), 0};
    const int version = int(big_endian_at(header, user_version_offset));
    if (version > record_version)
        return RecordStatus{RecordProblem::newer_version, {}, version};
    return std::nullopt;
}

// In WAL mode by its header, with no log beside it: no game has the file open, and SQLite would
// make the log and the shared-memory file to read it.
bool wal_without_log(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(header_bytes);
    return header.size() == header_bytes && quint8(header[write_version_offset]) == wal_mode &&
           !QFileInfo::exists(path + QStringLiteral("-wal"));
}

// SQLite's refusal to read a WAL file whose shared memory it may not make.
bool read_only_refusal(const QSqlError& error) {
    constexpr int primary_code_mask = 0xff;
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric && (code & primary_code_mask) == SQLITE_READONLY;
}

// The file's layout version: the first read of the file, where SQLite checks its header, and a
// database whose header counts more pages than the file holds reads as damaged.
std::optional<QSqlError> read_user_version(const QSqlDatabase& db, int& version) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return query.lastError();
    version = query.value(0).toInt();
    return std::nullopt;
}

QString default_record_path() {
    // The game's AppDataLocation: it sets no organisation and its application name is its own,
    // so its data sits in the generic data directory's halvoro/.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QLatin1StringView(game_data_folder) + u'/' +
                               QLatin1StringView(record_file_name));
}

QString error_words(const QSqlError& error) {
    // On one line: SQLite quotes what it could not parse, and a damaged schema's text may hold
    // line feeds.
    const QString words =
        (error.databaseText().isEmpty() ? error.text() : error.databaseText()).simplified();
    return words.isEmpty() ? QString::fromUtf8(sqlite3_errstr(SQLITE_ERROR)) : words;
}

sqlite3* sqlite_handle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

RecordConnection::RecordConnection(const QString& path)
    : connection_name(next_connection_name()), file_path(path) {
    checked = open_and_check();
}

RecordConnection::RecordConnection(const OnServer& on)
    : connection_name(next_connection_name()), server(true) {
    checked = open_server(on.line);
}

RecordStatus RecordConnection::open_server(const QString& line) {
    const ServerAddress address = server_address(line);
    if (address.refusal)
        return {RecordProblem::server_unreachable, *address.refusal, 0};
    if (const SqlFailure failure = open_server_connection(connection_name, address.connect_options))
        return {RecordProblem::server_unreachable, sql_reason(*failure), 0};
    for (const QString& setting : reader_settings(SqlDialect::postgresql)) {
        if (const SqlFailure failure = exec_sql(database(), setting))
            return {RecordProblem::server_unreachable, sql_reason(*failure), 0};
    }
    const ServerLayout found = read_server_layout(database());
    if (found.kind == ServerLayout::unreadable)
        return {RecordProblem::server_unreachable, found.reason, 0};
    if (found.kind == ServerLayout::ours && found.version > record_version)
        return {RecordProblem::newer_version, {}, found.version};
    if (const std::optional<QString> problem = server_layout_problem(found))
        return {RecordProblem::server_unreachable, *problem, found.version};
    return {RecordProblem::none, {}, found.version};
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

bool RecordConnection::outdated() const {
    if (!immutable)
        return false;
    const QFileInfo file(file_path);
    return QFileInfo::exists(file_path + QStringLiteral("-wal")) || file.size() != opened_size ||
           file.lastModified() != opened_modified;
}

std::optional<QSqlError> RecordConnection::connect(bool immutable_read) {
    immutable = immutable_read;
    QSqlDatabase db = QSqlDatabase::database(connection_name, false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
    db.close();
    if (immutable) {
        const QFileInfo file(file_path);
        opened_size = file.size();
        opened_modified = file.lastModified();
        QUrl uri = QUrl::fromLocalFile(file.absoluteFilePath());
        uri.setQuery(QStringLiteral("immutable=1"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    } else {
        db.setDatabaseName(file_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    if (!db.open())
        return db.lastError();
    return std::nullopt;
}

RecordStatus RecordConnection::open_and_check() {
    const QFileInfo file(file_path);
    if (!file.exists())
        return {RecordProblem::missing, {}, 0};
    if (!file.isFile())
        return {RecordProblem::not_a_file, {}, 0};
    if (const auto problem = check_header(file_path))
        return *problem;

    if (const auto failure = connect(wal_without_log(file_path)))
        return {RecordProblem::unreadable, error_words(*failure), 0};
    int version = 0;
    auto failure = read_user_version(database(), version);
    if (failure && !immutable && read_only_refusal(*failure)) {
        // A game's log without its shared memory, in a folder this user may not write: the file
        // is read as it is, without the log.
        if (const auto reconnect_failure = connect(true))
            return {RecordProblem::unreadable, error_words(*reconnect_failure), 0};
        failure = read_user_version(database(), version);
    }
    if (failure)
        return {RecordProblem::damaged, error_words(*failure), 0};

    QSqlQuery query(database());
    if (version > record_version)
        return {RecordProblem::newer_version, {}, version};

    if (version >= 1 && version < record_version) {
        // A record no game has opened since this version came: brought up to date as the game
        // would, then read again.
        query = QSqlQuery();
        database().close();
        if (const std::optional<QString> upgrade_failure = upgrade_older_record(file_path))
            return {RecordProblem::unreadable, *upgrade_failure, version};
        if (const auto reconnect_failure = connect(wal_without_log(file_path)))
            return {RecordProblem::unreadable, error_words(*reconnect_failure), version};
        if (const auto read_failure = read_user_version(database(), version))
            return {RecordProblem::damaged, error_words(*read_failure), version};
        query = QSqlQuery(database());
    }
    if (version < record_version) {
        // A database with nothing in it is a record the game has created but not yet written.
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema")) || !query.next())
            return {RecordProblem::damaged, error_words(query.lastError()), version};
        if (query.value(0).toLongLong() == 0)
            return {RecordProblem::missing, {}, version};
        return {RecordProblem::not_a_record, {}, version};
    }

    // Every column of the layout, whether a query reads it or the CSV; any other is left alone.
    for (const layout::Table& table : layout::tables) {
        // A schema SQLite cannot parse fails here, in SQLite's words.
        if (!query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)")))
            return {RecordProblem::damaged, error_words(query.lastError()), version};
        query.addBindValue(layout::as_text(table.name));
        if (!query.exec())
            return {RecordProblem::damaged, error_words(query.lastError()), version};
        QStringList present;
        while (query.next())
            present << query.value(0).toString();
        for (const layout::Column& column : table.columns) {
            if (!present.contains(layout::as_text(column.name)))
                return {RecordProblem::not_a_record, {}, version};
        }
    }
    return {RecordProblem::none, {}, version};
}

} // namespace halvoro::progress
