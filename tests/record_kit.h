// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the practice record's tests share: a reader of the file on its own connection, judgments
// with known values, the child programs that play, fill, lock or get killed, and checks on files
// and descriptors.

#include "rules/judgment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include <chrono>

namespace halvoro {

// The version the tests' logs record for sessions that name none.
inline constexpr auto test_log_version = "9.9.9";

// Whether `text` is a UTC time as the record writes it: "2026-12-16T05:37:03.123Z".
bool is_utc_text(const QString& text);

// Reads the record as the progress window would: a plain QSQLITE connection of its own, never
// the code under test.
class RecordReader {
public:
    explicit RecordReader(const QString& file);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    bool is_open() const { return open_; }
    // Runs a statement; false, with error() set, when it fails.
    bool exec(const QString& sql);
    // Every row of a query; empty, with error() set, when the query fails.
    QList<QVariantList> rows(const QString& sql);
    // The first row by column name.
    QVariantMap row(const QString& sql);
    // The first column of the first row; invalid, with error() set, when there is none.
    QVariant value(const QString& sql);
    QString error() const { return error_; }

private:
    QString name_;
    bool open_ = false;
    QString error_;
};

// A press with every field set to something a mistaken column would show: the long circle held
// 0.62 s at a 0.85 s threshold.
Judgment sample_judgment();
// `sample_judgment()` as press `index` of `level`, pressed `index` seconds into the game.
Judgment numbered_judgment(int level, int index);

// The bytes of a file, or of nothing: what "left as it is" compares.
QByteArray file_bytes(const QString& path);
// Descriptors of this process open on a path that contains `fragment`.
int open_descriptors_to(const QString& fragment);
// The permission bits of a path (0700, 0600, ...), or -1 when it is missing.
int mode_of(const QString& path);

// A child of this test program: the mode names what it does (see record_child.cpp).
struct ChildRun {
    int exit_code = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    QStringList err_lines() const;
};
inline constexpr auto child_mode_var = "HALVORO_RECORD_CHILD";
ChildRun run_child(const QString& mode, const QStringList& arguments,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));
QProcessEnvironment child_environment(const QString& mode);

// The child programs' main: returns the exit status.
int run_record_child(const QString& mode, const QStringList& arguments);

// A test program's main: a child when the environment names a mode, else the tests.
template <typename Tests> int record_test_main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString mode = qEnvironmentVariable(child_mode_var);
    if (!mode.isEmpty())
        return run_record_child(mode, QCoreApplication::arguments().mid(1));
    Tests tests;
    return QTest::qExec(&tests, argc, argv);
}

} // namespace halvoro
