// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_layout.h"

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <map>
#include <memory>

struct sqlite3_stmt;

namespace halvoro::progress::testing {

// A session's and a press's columns, in the order of the record's layout, which binds them in
// that order.
struct SessionRow {
    qint64 player_id = 1;
    QString started_utc;
    QString ended_utc; // empty: still open (NULL)
    QString language = QStringLiteral("en");
    QString difficulty = QStringLiteral("normal");
    QString game_version = QStringLiteral("0.1.0");
    int levels_completed = 0;
    int presses = 0;
    int stray_presses = 0;
};

struct PressRow {
    qint64 session_id = 1;
    QString pressed_utc;
    int level = 1;
    QString difficulty = QStringLiteral("normal");
    int circle_index = 0;
    int circle_x_px = 400;
    int circle_y_px = 300;
    QString label = QStringLiteral("short");
    int threshold_ms = 850;
    int tolerance_ms = 200;
    int hold_ms = 0;
    bool judged_right = false;
    QString pointer = QStringLiteral("mouse");
    int press_dx_px = 0;
    int press_dy_px = 0;
    double stray_px = 0;
    int reaction_ms = 0;
};

// A record file the way the game writes one: made by the game's own code, with its unnamed
// player (id 1), then rows, in WAL mode. Inserts are prepared once; begin() and commit() wrap
// many in one transaction. The connection closes when the object goes.
class FixtureRecord {
public:
    // Creates `path` as the game would, then sets PRAGMA user_version = `version`.
    explicit FixtureRecord(const QString& path, int version = layout::version);
    ~FixtureRecord();
    FixtureRecord(const FixtureRecord&) = delete;
    FixtureRecord& operator=(const FixtureRecord&) = delete;

    qint64 add_player(const QString& name, const QString& created_utc);
    qint64 add_session(const SessionRow& row);
    // error_ms is written as hold_ms - threshold_ms, as the game computes it. Through SQLite's
    // own interface: the benchmark's generator writes a million presses through here.
    qint64 add_press(const PressRow& row);
    // What the game writes when a session ends.
    void end_session(qint64 id, const QString& ended_utc, int levels_completed, int presses,
                     int stray_presses);
    void begin();
    void commit();

    QSqlDatabase database() const;

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };

    QString connection_name;
    std::unique_ptr<sqlite3_stmt, Finalize> press_insert; // prepared at the first press
    std::map<qint64, int> last_sequence;                  // per session, as the game numbers them
};

// Runs one statement on `db`; fails the test (QVERIFY-style, by returning false) when it fails.
bool run_sql(const QSqlDatabase& db, const QString& statement);

} // namespace halvoro::progress::testing
