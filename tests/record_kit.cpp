// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_kit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <sys/stat.h>

namespace halvoro {

namespace {

constexpr int permission_bits = 07777;

QString next_reader_name() {
    static std::atomic<int> count{0};
    return QStringLiteral("record-reader-%1").arg(count.fetch_add(1));
}

} // namespace

bool is_utc_text(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
    return pattern.match(text).hasMatch();
}

RecordReader::RecordReader(const QString& file) : name_(next_reader_name()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(file);
    // Waits out a writer's commit rather than failing the check.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    open_ = QFile::exists(file) && db.open();
    if (!open_)
        error_ = QStringLiteral("cannot open %1: %2").arg(file, db.lastError().text());
}

RecordReader::~RecordReader() {
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

bool RecordReader::exec(const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (query.exec(sql))
        return true;
    error_ = query.lastError().text();
    return false;
}

QList<QVariantList> RecordReader::rows(const QString& sql) {
    QList<QVariantList> result;
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.exec(sql)) {
        error_ = query.lastError().text();
        return result;
    }
    while (query.next()) {
        QVariantList row;
        for (int column = 0; column < query.record().count(); ++column)
            row << query.value(column);
        result << row;
    }
    return result;
}

QVariantMap RecordReader::row(const QString& sql) {
    QVariantMap result;
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.exec(sql) || !query.next()) {
        error_ = query.lastError().isValid() ? query.lastError().text() : QStringLiteral("no row");
        return result;
    }
    const QSqlRecord record = query.record();
    for (int column = 0; column < record.count(); ++column)
        result.insert(record.fieldName(column), query.value(column));
    return result;
}

QVariant RecordReader::value(const QString& sql) {
    const QList<QVariantList> all = rows(sql);
    if (all.isEmpty() || all.first().isEmpty()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("no row");
        return {};
    }
    return all.first().first();
}

Judgment sample_judgment() {
    Judgment judgment;
    judgment.circle_index = 3;
    judgment.x = 412;
    judgment.y = 233;
    judgment.action = Action::long_press;
    judgment.level = 4;
    judgment.difficulty = QStringLiteral("normal");
    judgment.threshold = Micros{850'000};
    judgment.tolerance = Micros{170'000};
    judgment.press_time = Micros{61'000'000};
    judgment.release_time = Micros{61'620'000};
    judgment.hold = Micros{620'000};
    judgment.error = Micros{-230'000};
    judgment.right = false;
    judgment.pointer = PointerKind::mouse;
    judgment.press_dx = -7;
    judgment.press_dy = 11;
    judgment.stray_px = 3.25;
    judgment.reaction = Micros{1'480'000};
    return judgment;
}

Judgment numbered_judgment(int level, int index) {
    Judgment judgment = sample_judgment();
    judgment.level = level;
    judgment.circle_index = index;
    judgment.release_time = Micros{std::chrono::seconds(index)} + judgment.hold;
    judgment.press_time = Micros{std::chrono::seconds(index)};
    return judgment;
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int open_descriptors_to(const QString& fragment) {
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)).contains(fragment))
            ++count;
    }
    return count;
}

int mode_of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & permission_bits);
}

QStringList ChildRun::err_lines() const {
    return QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QProcessEnvironment child_environment(const QString& mode) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(child_mode_var), mode);
    return environment;
}

ChildRun run_child(const QString& mode, const QStringList& arguments,
                   std::chrono::milliseconds limit) {
    QProcess child;
    child.setProcessEnvironment(child_environment(mode));
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildRun run;
    if (!child.waitForStarted() || !child.waitForFinished(static_cast<int>(limit.count()))) {
        child.kill();
        child.waitForFinished();
        run.crashed = true;
    }
    run.crashed = run.crashed || child.exitStatus() != QProcess::NormalExit;
    run.exit_code = child.exitCode();
    run.out = child.readAllStandardOutput();
    run.err = child.readAllStandardError();
    return run;
}

} // namespace halvoro
