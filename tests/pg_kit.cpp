// SPDX-License-Identifier: GPL-3.0-or-later
#include "pg_kit.h"

#include "record/server_layout.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <atomic>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace halvoro {

namespace {

constexpr auto bin_dir = "/usr/lib/postgresql/15/bin/";
// The socket's name only: nothing listens on a network.
constexpr auto socket_port = "5432";
// Whom the server runs as when the tests run as root: the user Debian's package made.
constexpr auto server_user = "postgres";
constexpr int start_wait_s = 30;
constexpr int finish_wait_ms = 60000;

// Quick to make and to start. Commits stay synchronous: a server stopped at once must keep what
// it said it took, as a real one does; without fsync that holds while the machine runs.
const QStringList server_options{
    QStringLiteral("-c listen_addresses=''"), QStringLiteral("-c fsync=off"),
    QStringLiteral("-c full_page_writes=off"), QStringLiteral("-c max_connections=120"),
    QStringLiteral("-c shared_buffers=16MB")};

QString program(const char* name) {
    return QLatin1String(bin_dir) + QLatin1String(name);
}

QString next_connection() {
    static std::atomic<int> count{0};
    return QStringLiteral("pg-kit-%1").arg(count.fetch_add(1));
}

} // namespace

PgServer::PgServer() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary directory");
        return;
    }
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(server_user);
        if (!user ||
            ::chown(QFile::encodeName(dir_.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            error_ = QStringLiteral("cannot hand the directory to the user %1")
                         .arg(QLatin1String(server_user));
            return;
        }
    }
    if (!run(program("initdb"),
             {QStringLiteral("-D"), data_dir(), QStringLiteral("-U"), QLatin1String(admin),
              QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")}))
        return;
    // The admin logs in without a password; every other role gives its own.
    QFile hba(data_dir() + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write(QByteArrayLiteral("local all halvoro_admin trust\n"
                                    "local all all scram-sha-256\n")) < 0) {
        error_ = QStringLiteral("cannot write pg_hba.conf");
        return;
    }
    hba.close();
    // Stops the server should this program end without the destructor: the pipe to the
    // watchdog closes with the process, whatever ends it.
    watchdog_ = std::make_unique<QProcess>();
    const QStringList stop =
        as_server_user(program("pg_ctl"), {QStringLiteral("-D"), data_dir(), QStringLiteral("-m"),
                                           QStringLiteral("immediate"), QStringLiteral("stop")});
    QStringList quoted;
    for (const QString& word : stop)
        quoted << u'\'' + word + u'\'';
    watchdog_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watchdog_->start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("cat >/dev/null; exec %1 >/dev/null 2>&1").arg(quoted.join(u' '))});
    if (!watchdog_->waitForStarted()) {
        error_ = QStringLiteral("no watchdog");
        return;
    }
    start();
}

PgServer::~PgServer() {
    if (watchdog_) {
        // The watchdog stops the server on the end of its input, now as on a crash.
        watchdog_->closeWriteChannel();
        watchdog_->waitForFinished(finish_wait_ms);
    }
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QLatin1String("pg-kit-")))
            QSqlDatabase::removeDatabase(name);
    }
}

QString PgServer::data_dir() const {
    return dir_.path() + QStringLiteral("/data");
}

QStringList PgServer::as_server_user(const QString& command, const QStringList& arguments) const {
    if (::geteuid() != 0)
        return QStringList{command} + arguments;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QLatin1String(server_user),
                       QStringLiteral("--"), command} +
           arguments;
}

bool PgServer::run(const QString& command, const QStringList& arguments) {
    const QStringList words = as_server_user(command, arguments);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir_.path());
    process.start(words.first(), words.mid(1));
    if (!process.waitForFinished(finish_wait_ms) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error_ = QStringLiteral("%1 failed: %2")
                     .arg(words.join(u' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool PgServer::start() {
    return run(program("pg_ctl"),
               {QStringLiteral("-D"), data_dir(), QStringLiteral("-l"),
                dir_.path() + QStringLiteral("/server.log"), QStringLiteral("-w"),
                QStringLiteral("-t"), QString::number(start_wait_s), QStringLiteral("-o"),
                server_options.join(u' ') + QStringLiteral(" -k ") + dir_.path() +
                    QStringLiteral(" -p ") + QLatin1String(socket_port),
                QStringLiteral("start")});
}

bool PgServer::stop_immediately() {
    return run(program("pg_ctl"), {QStringLiteral("-D"), data_dir(), QStringLiteral("-m"),
                                   QStringLiteral("immediate"), QStringLiteral("stop")});
}

QString PgServer::line(const QString& database, const QString& user) const {
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(dir_.path(), QLatin1String(socket_port), database,
             user.isEmpty() ? QLatin1String(admin) : user);
}

QString PgServer::port() {
    return QLatin1String(socket_port);
}

QString PgServer::uri(const QString& database, const QString& user) const {
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(user, QString::fromLatin1(QUrl::toPercentEncoding(dir_.path())),
             QLatin1String(socket_port), database);
}

QString PgServer::make_database() {
    const QString name = QStringLiteral("case_%1").arg(++databases_made_);
    if (!exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + name))
        return {};
    return name;
}

QString PgServer::make_record_database() {
    const QString database = make_database();
    if (database.isEmpty())
        return {};
    const QString name = next_connection();
    std::optional<QString> refusal;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(line(database));
        refusal = db.open() ? init_server_layout(db) : db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    sql_error_ = refusal.value_or(QString());
    return refusal ? QString() : database;
}

bool PgServer::make_login(const QString& role, const QString& password, const QStringList& groups) {
    QString sql = QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, password);
    if (!groups.isEmpty())
        sql += QStringLiteral(" IN ROLE ") + groups.join(u", ");
    return exec(QStringLiteral("postgres"), sql);
}

QString PgServer::password_file(const QString& role, const QString& password) const {
    const QString path = dir_.path() + QStringLiteral("/pgpass-%1-%2").arg(role, password);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(QStringLiteral("*:*:*:%1:%2\n").arg(role, password).toUtf8());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

bool PgServer::exec(const QString& database, const QString& sql) {
    return rows(database, sql).isEmpty() ? sql_error_.isEmpty() : true;
}

QVariant PgServer::value(const QString& database, const QString& sql) {
    const QList<QVariantList> all = rows(database, sql);
    return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
}

QList<QVariantList> PgServer::rows(const QString& database, const QString& sql) {
    sql_error_.clear();
    QList<QVariantList> all;
    const QString name = next_connection();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(line(database));
        if (!db.open()) {
            sql_error_ = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(sql)) {
                sql_error_ = query.lastError().text();
            } else {
                while (query.next()) {
                    QVariantList row;
                    for (int i = 0; i < query.record().count(); ++i)
                        row << query.value(i);
                    all << row;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return all;
}

} // namespace halvoro
