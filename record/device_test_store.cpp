// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/device_test_store.h"

#include "record/record_layout.h"
#include "record/record_open.h"
#include "record/sql_helpers.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace halvoro {

namespace {

// Stores a finished device test in the record and reads stored tests back as export tables or as
// throughputs per device. A save opens its own connection and writes everything in one
// transaction: the test's row, then each sequence, then that sequence's selections, each level
// passing its new row id down to the next. The first failure travels back up as a SqlFailure,
// stops the writing and rolls the whole test back. The readers work on a connection the caller has
// already opened.
constexpr auto save_connection = "halvoro device test save";

// A missing figure becomes a null of the column's type and is stored as NULL, so it stays distinct
// from a measured 0. The throughput query relies on this to leave such sequences out.
QVariant optional_value(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

// SQLite keeps signed 64-bit integers, hence the cast from the unsigned stamp; no stamp is stored
// as NULL.
QVariant optional_stamp(const std::optional<std::uint64_t>& value) {
    return value ? QVariant(qint64(*value)) : QVariant(QMetaType::fromType<qint64>());
}

// An empty SqlFailure means success, and only then is id set.
SqlFailure insert_test(const QSqlDatabase& db, const DeviceTestHeader& header,
                       const pointing::TestFigures& figures, qint64& id) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO device_tests (player_id, started_utc, language, program_version, px_per_mm,"
        " size_measured, fit, tp_bits_per_s, error_rate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Values are bound by position, so this list must keep the order of the columns in the
    // statement. A new column needs its name, its question mark and its value at the same place.
    for (const QVariant& value : {QVariant(layout::default_player_id), QVariant(header.started_utc),
                                  QVariant(header.language), QVariant(header.program_version),
                                  QVariant(header.scale.px_per_mm), QVariant(header.scale.measured),
                                  QVariant(header.scale.fit), optional_value(figures.tp_bits_per_s),
                                  QVariant(figures.error_rate)})
        query.addBindValue(value);
    if (!query.exec())
        return query.lastError();
    id = query.lastInsertId().toLongLong();
    return std::nullopt;
}

SqlFailure insert_sequence(const QSqlDatabase& db, qint64 test_id,
                           const pointing::Sequence& sequence, qint64& id) {
    // A sequence without figures still gets its row: its optional figures become NULL, and the
    // plain ones take the defaults of SequenceFigures.
    const pointing::SequenceFigures figures =
        sequence.figures.value_or(pointing::SequenceFigures{});
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO device_sequences (test_id, sequence, device_kind, device_name, amplitude_mm,"
        " width_mm, amplitude_px, width_px, id_bits, trials, misses, ae_px, mt_ms, sdx_px, we_px,"
        " ide_bits, tp_bits_per_s) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The nominal difficulty is worked out here from the amplitude and width in pixels, not taken
    // from the figures, so it is stored even when those are missing.
    for (const QVariant& value :
         {QVariant(test_id), QVariant(sequence.number), QVariant(sequence.device.kind),
          QVariant(sequence.device.name), QVariant(sequence.condition_mm.amplitude_mm),
          QVariant(sequence.condition_mm.width_mm), QVariant(sequence.condition_px.amplitude_px),
          QVariant(sequence.condition_px.width_px),
          QVariant(pointing::nominal_id_bits(sequence.condition_px.amplitude_px,
                                             sequence.condition_px.width_px)),
          QVariant(figures.trials), QVariant(figures.misses), QVariant(figures.ae_px),
          QVariant(figures.mt_ms), optional_value(figures.sdx_px), optional_value(figures.we_px),
          optional_value(figures.ide_bits), optional_value(figures.tp_bits_per_s)})
        query.addBindValue(value);
    if (!query.exec())
        return query.lastError();
    id = query.lastInsertId().toLongLong();
    return std::nullopt;
}

SqlFailure insert_selections(const QSqlDatabase& db, qint64 sequence_id,
                             const pointing::Sequence& sequence) {
    // Prepared once and run for each selection. After an exec the next addBindValue starts again
    // at the first placeholder, so each round must bind the full set.
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO device_trials (sequence_id, trial, from_target, to_target, from_x_px,"
        " from_y_px, to_x_px, to_y_px, select_x_px, select_y_px, dx_px, movement_px,"
        " movement_time_ms, hit, device_kind, device_name, press_event_ms, release_event_ms)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const pointing::Selection& s : sequence.selections) {
        for (const QVariant& value :
             {QVariant(sequence_id), QVariant(s.index), QVariant(s.from_target),
              QVariant(s.to_target), QVariant(s.from_px.x()), QVariant(s.from_px.y()),
              QVariant(s.to_px.x()), QVariant(s.to_px.y()), QVariant(s.select_px.x()),
              QVariant(s.select_px.y()), QVariant(s.dx_px), QVariant(s.movement_px),
              optional_value(s.movement_time_ms), QVariant(s.hit), QVariant(s.device.kind),
              QVariant(s.device.name), QVariant(qint64(s.press_event_ms)),
              optional_stamp(s.release_event_ms)})
            query.addBindValue(value);
        if (!query.exec())
            return query.lastError();
    }
    return std::nullopt;
}

// Opens and ends no transaction itself. After a failure the rows already written are still
// pending, and test_id may already be set, so the caller must roll back and ignore the id.
SqlFailure insert_all(const QSqlDatabase& db, const DeviceTestHeader& header,
                      const std::vector<pointing::Sequence>& sequences,
                      const pointing::TestFigures& figures, qint64& test_id) {
    if (SqlFailure failure = insert_test(db, header, figures, test_id))
        return failure;
    for (const pointing::Sequence& sequence : sequences) {
        qint64 sequence_id = 0;
        // The row id of this sequence links its selections to it, so the sequence has to be
        // inserted first.
        if (SqlFailure failure = insert_sequence(db, test_id, sequence, sequence_id))
            return failure;
        if (SqlFailure failure = insert_selections(db, sequence_id, sequence))
            return failure;
    }
    return std::nullopt;
}

// The table's columns are the names the statement gives with AS, so renaming one there renames it
// in the export. A query that finds no rows still yields its column names; one that fails yields
// only the failure's words.
ExportTable read_table(const QSqlDatabase& db, const QString& statement) {
    ExportTable table;
    QSqlQuery query(db);
    // Set before exec, where it takes effect: the rows are read once from first to last, and Qt
    // need not keep them all for going back.
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        table.failure = sql_reason(query.lastError());
        return table;
    }
    const QSqlRecord record = query.record();
    for (int column = 0; column < record.count(); ++column)
        table.columns << record.fieldName(column);
    while (query.next()) {
        QVariantList row;
        for (int column = 0; column < record.count(); ++column)
            row << query.value(column);
        table.rows << row;
    }
    return table;
}

} // namespace

SaveOutcome save_device_test(const QString& dir, const DeviceTestHeader& header,
                             const std::vector<pointing::Sequence>& sequences,
                             const pointing::TestFigures& figures) {
    SaveOutcome outcome;
    const QString connection = QString::fromLatin1(save_connection);
    const OpenOutcome opened = open_record(connection, dir);
    outcome.notices = opened.notices;
    if (!opened.opened) {
        outcome.failure = opened.failure;
        return outcome;
    }
    {
        // The handle lives in a block of its own because Qt wants no copy of a connection left
        // when it is removed below. The false asks for the connection as it is, without opening it
        // again.
        const QSqlDatabase db = QSqlDatabase::database(connection, false);
        // IMMEDIATE takes the write lock at once, so a record that another connection is writing
        // to makes the save fail here rather than partway through the inserts.
        SqlFailure failure = exec_sql(db, QStringLiteral("BEGIN IMMEDIATE"));
        qint64 test_id = 0;
        if (!failure)
            failure = insert_all(db, header, sequences, figures, test_id);
        // COMMIT can fail as well, and then goes the same way as a failed insert.
        if (!failure)
            failure = exec_sql(db, QStringLiteral("COMMIT"));
        if (failure) {
            // The result is ignored: after a failed BEGIN there is no transaction to end, and the
            // failure to report is the first one.
            exec_sql(db, QStringLiteral("ROLLBACK"));
            outcome.failure = sql_reason(*failure);
        } else {
            // The id is handed out only once the commit has succeeded, so it names a test that is
            // really in the record.
            outcome.test_id = test_id;
        }
    }
    drop_connection(connection);
    return outcome;
}

// The column names are those of the research tools' trial and sequence files, with the unit of
// each in its name; a researcher's script reads them by name.
ExportTable read_trial_rows(const QSqlDatabase& db) {
    // A selection without a movement time is kept and marked with timed 0, and error is the
    // reverse of the stored hit. Selection time is release minus press: 1085 - 1000 gives 85 ms,
    // and NULL if there was no release stamp. The joins start from the selections, so a sequence
    // without selections does not appear here, though it does among the sequence rows.
    return read_table(
        db,
        QStringLiteral(
            "SELECT t.id AS test, t.started_utc AS started_utc, s.sequence AS sequence,"
            " r.trial AS trial, CASE WHEN r.movement_time_ms IS NULL THEN 0 ELSE 1 END AS timed,"
            " r.device_kind AS device_kind, r.device_name AS device_name,"
            " s.amplitude_mm AS a_mm, s.width_mm AS w_mm,"
            " s.amplitude_px AS a_px, s.width_px AS w_px,"
            " r.from_target AS from_target, r.to_target AS to_target,"
            " r.from_x_px AS from_x_px, r.from_y_px AS from_y_px,"
            " r.to_x_px AS to_x_px, r.to_y_px AS to_y_px,"
            " r.select_x_px AS select_x_px, r.select_y_px AS select_y_px,"
            " r.dx_px AS dx_px, r.movement_px AS ae_px,"
            " r.movement_time_ms AS movement_time_ms,"
            " r.release_event_ms - r.press_event_ms AS selection_time_ms,"
            " CASE WHEN r.hit THEN 0 ELSE 1 END AS error,"
            " r.press_event_ms AS press_event_ms, r.release_event_ms AS release_event_ms"
            " FROM device_trials r JOIN device_sequences s ON s.id = r.sequence_id"
            " JOIN device_tests t ON t.id = s.test_id"
            " ORDER BY t.id, s.sequence, r.trial"));
}

ExportTable read_sequence_rows(const QSqlDatabase& db) {
    // The 100.0 keeps the division from being done in whole numbers: 3 misses in 20 trials give
    // 15.0. SQLite yields NULL when trials is 0. The exported px_per_mm is the stored scale times
    // the fit, so 4 at a fit of 0.5 comes out as 2, unlike the table's column of that name.
    return read_table(
        db, QStringLiteral(
                "SELECT t.id AS test, t.started_utc AS started_utc, s.sequence AS sequence,"
                " s.device_kind AS device_kind, s.device_name AS device_name,"
                " s.amplitude_mm AS a_mm, s.width_mm AS w_mm,"
                " s.amplitude_px AS a_px, s.width_px AS w_px, s.id_bits AS id_bits,"
                " s.trials AS trials, s.misses AS misses,"
                " 100.0 * s.misses / s.trials AS error_rate_percent,"
                " s.ae_px AS ae_px, s.sdx_px AS sdx_px, s.we_px AS we_px,"
                " s.ide_bits AS ide_bits, s.mt_ms AS mt_ms, s.tp_bits_per_s AS tp_bits_per_s,"
                " t.px_per_mm * t.fit AS px_per_mm, t.size_measured AS size_measured"
                " FROM device_sequences s JOIN device_tests t ON t.id = s.test_id"
                " ORDER BY t.id, s.sequence"));
}

std::vector<DeviceThroughput> read_device_throughputs(const QSqlDatabase& db, QString* failure) {
    std::vector<DeviceThroughput> throughputs;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT t.id, t.player_id, t.started_utc, s.device_kind, s.device_name,"
            " avg(s.tp_bits_per_s)"
            " FROM device_tests t JOIN device_sequences s ON s.test_id = t.id"
            " WHERE s.tp_bits_per_s IS NOT NULL"
            " GROUP BY t.id, s.device_kind, s.device_name ORDER BY t.started_utc, t.id"))) {
        // A caller may pass null for failure, and then cannot tell a failed query from a record
        // without tests.
        if (failure)
            *failure = sql_reason(query.lastError());
        return throughputs;
    }
    // The fields are filled by position, so the order of the SELECT list and that of
    // DeviceThroughput must change together.
    while (query.next())
        throughputs.push_back({query.value(0).toLongLong(), query.value(1).toLongLong(),
                               query.value(2).toString(), query.value(3).toString(),
                               query.value(4).toString(), query.value(5).toDouble()});
    return throughputs;
}

} // namespace halvoro
