// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real PostgreSQL server for the tests: made by initdb in a temporary directory, listening on a
// Unix socket there and nowhere else, run as an unprivileged user (the tests may run as root),
// and stopped when the kit goes, or by a watchdog when the test program dies before it could.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace halvoro {

class PgServer {
public:
    // The superuser initdb makes, who logs in over the socket without a password.
    static constexpr auto admin = "halvoro_admin";

    // Makes the cluster and starts it; ok() says whether that worked, error() why not.
    PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;
    ~PgServer();

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // pg_ctl start and pg_ctl stop -m immediate (as a crash or a pulled cable leaves it).
    bool start();
    bool stop_immediately();

    // A new empty database, named afresh each call.
    QString make_database();
    // A new database with the record's layout made on it by the admin, as --init-server makes
    // it; empty when that fails, and last_sql_error() says why.
    QString make_record_database();
    // A server line (libpq key=value) for `database` as `user`; the admin's when `user` is empty.
    QString line(const QString& database, const QString& user = {}) const;
    // The socket's directory and port, as libpq's PGHOST and PGPORT name them for PostgreSQL's
    // own programs.
    QString host() const { return dir_.path(); }
    static QString port();
    // The same as a postgresql:// URI.
    QString uri(const QString& database, const QString& user) const;
    // A login role with a password, member of `groups`.
    bool make_login(const QString& role, const QString& password, const QStringList& groups = {});
    // A password file for libpq (PGPASSFILE) that gives `password` for `role`, mode 0600.
    QString password_file(const QString& role, const QString& password) const;

    // As the admin, on `database`: runs a statement; the first value of a query; every row.
    bool exec(const QString& database, const QString& sql);
    QVariant value(const QString& database, const QString& sql);
    QList<QVariantList> rows(const QString& database, const QString& sql);
    QString last_sql_error() const { return sql_error_; }

private:
    QStringList as_server_user(const QString& program, const QStringList& arguments) const;
    bool run(const QString& program, const QStringList& arguments);
    QString data_dir() const;

    QTemporaryDir dir_;
    QString error_;
    QString sql_error_;
    std::unique_ptr<QProcess> watchdog_;
    int databases_made_ = 0;
};

} // namespace halvoro
