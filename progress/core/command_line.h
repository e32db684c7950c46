// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/csv_export.h"
#include "progress/core/goals.h"
#include "progress/core/session_choice.h"
#include "progress/core/texts.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvoro::progress {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1; // the record could not be read or the CSV not written
inline constexpr int exit_usage = 2;   // a mistake on the command line

// What the command line asks for.
struct Command {
    enum class Action {
        window,
        help,
        version,
        csv,
        delete_all,
        list_players,
        delete_player,
        set_goal,
        init_server,
        mistake
    };
    Action action = Action::window;
    QString csv_target; // a path, or "-" for standard output
    CsvTable csv_table = CsvTable::presses;
    QString record_path; // --record: another record to read; empty for the player's own
    QString player;      // --player, --delete-player's or --set-goal's name; empty for every player
    SessionChoice choice; // --from, --to, --difficulty and --pointer of an export
    QString mistake;      // one line, for Action::mistake
    QString server_line;  // --init-server=LINE: the server to make the record on; empty for
                          // halvoro.conf's
    Label goal_kind = Label::short_press; // --kind, for --set-goal
    Goal goal;                            // --right and --spread, for --set-goal
};

// Reads the program's arguments (the first is how it was started): --help, --version,
// --csv FILE or --sessions-csv FILE (one of them) with --player NAME for one player's alone and
// the filters of FilterOptions (--pointer not with --sessions-csv), --record FILE, each also as
// --option=VALUE, --list-players, and --delete-all or --delete-player NAME with --yes, and
// --set-goal NAME with --kind short|long and --right N and --spread M, either or neither. A
// delete without --yes is a mistake that deletes nothing, as is anything else;
// --init-server[=LINE] stands alone. A mistake is described in one line.
Command parse_command_line(const QStringList& arguments, const ProgressTexts& texts);

// Does what a command other than Action::window asks, writing to `out` and `err`, and gives the
// exit status. --csv and --sessions-csv write the whole record at `record_path`: to a file only
// once every row is written (a failed export leaves an existing file as it was), and a missing
// record as the header alone; a player the record does not have is a failure. --delete-all deletes
// every session and press of the record at `record_path`, as the settings dialog does, and
// --delete-player one player with theirs, and each says how many in one line. --set-goal sets
// or clears one player's goal for one kind and says what it is now in one line. --list-players
// writes a line per player, the last to practise first: the name, the number of sessions and the
// newest session's start in UTC, separated by tabs (a name holds no tab).
int run_command(const Command& command, const QString& record_path, const ProgressTexts& texts,
                QIODevice& out, QIODevice& err);

// The value of `option` at arguments[i], given as "--option VALUE" or "--option=VALUE": moves i
// past it. Nothing when the argument is not this option; an empty value when it has none.
std::optional<QString> option_value(QStringView option, const QStringList& arguments, qsizetype& i);

// This build's version, as --version shows it.
QString program_version();

} // namespace halvoro::progress
