// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/pointing_run.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

namespace halvoro {

// What a device test keeps beside its sequences.
struct DeviceTestHeader {
    QString started_utc;
    QString language;
    QString program_version;
    pointing::Scale scale;
};

struct SaveOutcome {
    std::optional<qint64> test_id; // the new test, when it was kept
    QStringList notices;           // what opening the record did (a damaged file set aside)
    QString failure;               // why it was not kept
};

// Keeps a finished test in the practice record in `dir` (made or brought up to date as needed),
// as the one player the record has: the test, each scored sequence with its figures, and every
// selection of it, in one transaction, so that a test is kept whole or not at all.
SaveOutcome save_device_test(const QString& dir, const DeviceTestHeader& header,
                             const std::vector<pointing::Sequence>& sequences,
                             const pointing::TestFigures& figures);

// Rows for a researcher's scripts: column names with their units, then one row per trial (the
// untimed start of each sequence included, marked timed = 0) or one per sequence, oldest test
// first. Reads the record through `db`; empty on a failed read, with `failure` saying why.
struct ExportTable {
    QStringList columns;
    QList<QVariantList> rows;
    QString failure;
};
ExportTable read_trial_rows(const QSqlDatabase& db);
ExportTable read_sequence_rows(const QSqlDatabase& db);

// One test's throughput with one device: the mean of that device's sequences in the test.
struct DeviceThroughput {
    qint64 test_id = 0;
    qint64 player_id = 0;
    QString started_utc;
    QString device_kind;
    QString device_name;
    double tp_bits_per_s = 0;
};
// Every test's throughputs, oldest first; tests before the record knew device tests give none.
std::vector<DeviceThroughput> read_device_throughputs(const QSqlDatabase& db, QString* failure);

} // namespace halvoro
