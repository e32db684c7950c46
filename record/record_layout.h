// SPDX-License-Identifier: GPL-3.0-or-later
// The practice record's layout, the one place that names it: its tables, their columns and
// indexes, the names a press's label and pointer are stored under, and the layout's version. The
// game's writer, the progress window's reader, the tests' fixtures and the benchmarks all make
// and read a record from what is written here.
#pragma once

#include "rules/judgment.h"
#include "rules/level.h"

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace halvoro::layout {

// The layout's version, kept in the file's user_version. 0 is a file that holds nothing yet. A
// program that reads a file whose version is above its own leaves it alone.
inline constexpr int version = 5;

struct Column {
    std::string_view name;
    std::string_view type; // as SQLite and PostgreSQL both take it
};

struct Table {
    std::string_view name;
    std::span<const Column> columns;
};

struct Index {
    std::string_view name;
    std::string_view table;
    std::string_view columns; // comma-separated, in the index's order
    bool unique = false;
};

// Each id is an INTEGER PRIMARY KEY, which SQLite numbers by itself.
inline constexpr std::array player_columns{
    Column{"id", "INTEGER PRIMARY KEY"},
    Column{"name", "VARCHAR(200) NOT NULL"},
    Column{"created_utc", "VARCHAR(24) NOT NULL"},
    // The name case-folded (player_name_key): "Ana" and "ANA" are one player.
    Column{"name_key", "VARCHAR(200) NOT NULL DEFAULT ''"},
    // When the game last started a session for this player: the player screen lists the last
    // chosen first.
    Column{"last_chosen_utc", "VARCHAR(24) NULL"},
};

inline constexpr std::array session_columns{
    Column{"id", "INTEGER PRIMARY KEY"},
    Column{"player_id", "INTEGER NOT NULL REFERENCES players(id)"},
    Column{"started_utc", "VARCHAR(24) NOT NULL"},
    Column{"ended_utc", "VARCHAR(24) NULL"},
    Column{"language", "VARCHAR(8) NOT NULL"},
    Column{"difficulty", "VARCHAR(16) NOT NULL"},
    Column{"game_version", "VARCHAR(32) NOT NULL"},
    Column{"levels_completed", "INTEGER NOT NULL DEFAULT 0"},
    Column{"presses", "INTEGER NOT NULL DEFAULT 0"},
    Column{"stray_presses", "INTEGER NOT NULL DEFAULT 0"},
    // Made on the machine that recorded the session, so that a copy of the session elsewhere (the
    // clinic's server) is known for the same one whichever machine sends it, however often.
    Column{"uuid", "VARCHAR(36) NOT NULL DEFAULT ''"},
};

inline constexpr std::array press_columns{
    Column{"id", "INTEGER PRIMARY KEY"},
    Column{"session_id", "INTEGER NOT NULL REFERENCES sessions(id)"},
    Column{"pressed_utc", "VARCHAR(24) NOT NULL"},
    Column{"level", "INTEGER NOT NULL"},
    Column{"difficulty", "VARCHAR(16) NOT NULL"},
    Column{"circle_index", "INTEGER NOT NULL"},
    Column{"circle_x_px", "INTEGER NOT NULL"},
    Column{"circle_y_px", "INTEGER NOT NULL"},
    Column{"label", "VARCHAR(8) NOT NULL"},
    Column{"threshold_ms", "INTEGER NOT NULL"},
    Column{"tolerance_ms", "INTEGER NOT NULL"},
    Column{"hold_ms", "INTEGER NOT NULL"},
    Column{"error_ms", "INTEGER NOT NULL"},
    Column{"judged_right", "BOOLEAN NOT NULL"},
    Column{"pointer", "VARCHAR(8) NOT NULL"},
    Column{"press_dx_px", "INTEGER NOT NULL"},
    Column{"press_dy_px", "INTEGER NOT NULL"},
    Column{"stray_px", "DOUBLE PRECISION NOT NULL"},
    Column{"reaction_ms", "INTEGER NOT NULL"},
    // 1, 2, 3, ... within its session, in the order the game reported them: with the session's
    // uuid, the press's name on every copy of the record.
    Column{"sequence", "INTEGER NOT NULL DEFAULT 0"},
};

inline constexpr Table players{"players", player_columns};
inline constexpr Table sessions{"sessions", session_columns};
inline constexpr Table presses{"presses", press_columns};
// In the order they are made: each refers only to those before it.
inline constexpr std::array<Table, 3> tables{players, sessions, presses};

inline constexpr std::array indexes{
    Index{"sessions_by_start", "sessions", "started_utc"},
    // Every column the progress window groups or averages per session, so that its aggregates
    // read the index alone.
    Index{"presses_by_session", "presses",
          "session_id, label, pointer, judged_right, error_ms, reaction_ms"},
    Index{"presses_by_time", "presses", "pressed_utc"},
    Index{"players_by_name_key", "players", "name_key", true},
    Index{"sessions_by_player", "sessions", "player_id, started_utc"},
    Index{"sessions_by_uuid", "sessions", "uuid", true},
    Index{"presses_by_sequence", "presses", "session_id, sequence", true},
};

// Since version 4 a session has a uuid and its presses a sequence, the keys the machine makes.
inline constexpr int machine_keys_since_version = 4;

// The machine's own record doubles as the outbox of a server's: what of each session the server
// has taken. Kept on the machine alone, since version 4; a session without a row has sent
// nothing; a session's row names it by uuid, which no later session takes again as it may an id.
// `sent_counts` is the session's counts and end as they were sent (counts_signature),
// so that a session whose counts moved on is sent again.
inline constexpr std::array outbox_columns{
    Column{"session_uuid", "VARCHAR(36) PRIMARY KEY"},
    Column{"sent_sequence", "INTEGER NOT NULL DEFAULT 0"},
    Column{"sent_counts", "VARCHAR(80) NOT NULL DEFAULT ''"},
};
inline constexpr Table outbox{"outbox", outbox_columns};
// The session's counts and end as one text, in SQL over a row of sessions named `s`.
inline constexpr std::string_view counts_signature =
    "s.presses || '/' || s.levels_completed || '/' || s.stray_presses || '/' ||"
    " COALESCE(s.ended_utc, '')";

// The device test's tests, since version 3: a test, each of its rounds with the figures worked
// out from it, and every selection of a round (the untimed first included) as the person made it.
inline constexpr int device_tests_since_version = 3;

inline constexpr std::array device_test_columns{
    Column{"id", "INTEGER PRIMARY KEY"},
    Column{"player_id", "INTEGER NOT NULL REFERENCES players(id)"},
    Column{"started_utc", "VARCHAR(24) NOT NULL"},
    Column{"language", "VARCHAR(8) NOT NULL"},
    Column{"program_version", "VARCHAR(32) NOT NULL"},
    Column{"px_per_mm", "DOUBLE PRECISION NOT NULL"},
    Column{"size_measured", "BOOLEAN NOT NULL"},
    Column{"fit", "DOUBLE PRECISION NOT NULL"},
    Column{"tp_bits_per_s", "DOUBLE PRECISION NULL"},
    Column{"error_rate", "DOUBLE PRECISION NOT NULL"},
};

inline constexpr std::array device_sequence_columns{
    Column{"id", "INTEGER PRIMARY KEY"},
    Column{"test_id", "INTEGER NOT NULL REFERENCES device_tests(id)"},
    Column{"sequence", "INTEGER NOT NULL"},
    Column{"device_kind", "VARCHAR(16) NOT NULL"},
    Column{"device_name", "VARCHAR(200) NOT NULL"},
    Column{"amplitude_mm", "DOUBLE PRECISION NOT NULL"},
    Column{"width_mm", "DOUBLE PRECISION NOT NULL"},
    Column{"amplitude_px", "DOUBLE PRECISION NOT NULL"},
    Column{"width_px", "DOUBLE PRECISION NOT NULL"},
    Column{"id_bits", "DOUBLE PRECISION NOT NULL"},
    Column{"trials", "INTEGER NOT NULL"},
    Column{"misses", "INTEGER NOT NULL"},
    Column{"ae_px", "DOUBLE PRECISION NOT NULL"},
    Column{"mt_ms", "DOUBLE PRECISION NOT NULL"},
    Column{"sdx_px", "DOUBLE PRECISION NULL"},
    Column{"we_px", "DOUBLE PRECISION NULL"},
    Column{"ide_bits", "DOUBLE PRECISION NULL"},
    Column{"tp_bits_per_s", "DOUBLE PRECISION NULL"},
};

inline constexpr std::array device_trial_columns{
    Column{"id", "INTEGER PRIMARY KEY"},
    Column{"sequence_id", "INTEGER NOT NULL REFERENCES device_sequences(id)"},
    Column{"trial", "INTEGER NOT NULL"},
    Column{"from_target", "INTEGER NOT NULL"},
    Column{"to_target", "INTEGER NOT NULL"},
    Column{"from_x_px", "DOUBLE PRECISION NOT NULL"},
    Column{"from_y_px", "DOUBLE PRECISION NOT NULL"},
    Column{"to_x_px", "DOUBLE PRECISION NOT NULL"},
    Column{"to_y_px", "DOUBLE PRECISION NOT NULL"},
    Column{"select_x_px", "DOUBLE PRECISION NOT NULL"},
    Column{"select_y_px", "DOUBLE PRECISION NOT NULL"},
    Column{"dx_px", "DOUBLE PRECISION NOT NULL"},
    Column{"movement_px", "DOUBLE PRECISION NOT NULL"},
    Column{"movement_time_ms", "DOUBLE PRECISION NULL"},
    Column{"hit", "BOOLEAN NOT NULL"},
    Column{"device_kind", "VARCHAR(16) NOT NULL"},
    Column{"device_name", "VARCHAR(200) NOT NULL"},
    Column{"press_event_ms", "BIGINT NOT NULL"},
    Column{"release_event_ms", "BIGINT NULL"},
};

inline constexpr Table device_tests{"device_tests", device_test_columns};
inline constexpr Table device_sequences{"device_sequences", device_sequence_columns};
inline constexpr Table device_trials{"device_trials", device_trial_columns};
// Apart from `tables`, which every record of version 1 on has: a reader of the game's sessions
// takes a record without these.
inline constexpr std::array<Table, 3> device_test_tables{device_tests, device_sequences,
                                                         device_trials};
inline constexpr std::array device_test_indexes{
    Index{"device_tests_by_start", "device_tests", "player_id, started_utc"},
    Index{"device_sequences_by_test", "device_sequences", "test_id, sequence"},
    Index{"device_trials_by_sequence", "device_trials", "sequence_id, trial"},
};

// A therapist's goals for a player, since version 5: one row per player and kind of press, each
// figure optional (NULL: no goal for it). A kind's goal is met on a day whose 7 days of practice
// up to it reach the share right and stay under the spread (docs/progress.md). The reference
// cascades so that a server's therapist who deletes a player deletes their goals with them; the
// machine's record deletes them itself, as SQLite leaves foreign keys unchecked.
inline constexpr int goals_since_version = 5;

inline constexpr std::array goal_columns{
    Column{"player_id", "INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE"},
    Column{"label", "VARCHAR(8) NOT NULL"},
    // The share of presses judged right to reach, in percent (a whole number, 0 to 100).
    Column{"share_right_percent", "INTEGER NULL"},
    // The spread (the standard deviation of hold - threshold) to stay under, in whole milliseconds.
    Column{"spread_ms", "INTEGER NULL"},
    Column{"set_utc", "VARCHAR(24) NOT NULL"},
};
inline constexpr Table goals{"goals", goal_columns};
inline constexpr Index goals_by_player{"goals_by_player", "goals", "player_id, label", true};

// The player every session of a record belongs to until players are told apart: an empty name.
inline constexpr int default_player_id = 1;

// How a circle's label and a press's pointer are stored: "short" or "long"; "mouse", "touch" or
// "pen". The record's readers take nothing else for them.
inline constexpr std::array<std::string_view, 2> label_names{"short", "long"};
inline constexpr std::array<std::string_view, 3> pointer_names{"mouse", "touch", "pen"};

std::string_view label_name(Action action);
std::string_view pointer_name(PointerKind kind);
std::optional<Action> label_from_name(QStringView name);
std::optional<PointerKind> pointer_from_name(QStringView name);

// A name of the layout as a QString, for binding or comparing.
QString as_text(std::string_view name);

// "CREATE TABLE name (column type, ...)" and "CREATE INDEX name ON table (columns)".
QString create_statement(const Table& table);
QString create_statement(const Index& index);

// "INSERT INTO table (c1, c2, ...) VALUES (?, ?, ...)" for every column but the id, in the
// layout's order, which is the order the values are bound in.
QString insert_statement(const Table& table);

// Whether `column` is one of `table`'s.
bool has_column(const Table& table, std::string_view column);

} // namespace halvoro::layout
