// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/players.h"
#include "progress/core/texts.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace halvoro::progress {

class GoalsDialog;

// Managing the record's players: add one, rename one, or delete one with all their sessions,
// presses and device tests after a confirmation that names what goes, or set their goals. The
// dialog asks; the window's record reader does the change and the dialog is given the players anew.
class PlayersDialog : public QDialog {
    Q_OBJECT

public:
    PlayersDialog(const Formatter& format, QWidget* parent);

    // The record's players, with their sessions and presses as the window counted them.
    struct Listed {
        PlayerEntry player;
        qint64 presses = 0;
    };
    void set_players(const std::vector<Listed>& players);
    // What became of the last change, in one line (plain text).
    void show_outcome(const QString& line);

    // Set by the window: each does the change and answers with set_players and show_outcome.
    std::function<void(const QString& name)> add;
    std::function<void(qint64 id, const QString& name)> rename;
    std::function<void(qint64 id)> erase;
    std::function<void(qint64 id, const PlayerGoals& goals)> set_goals;

    // The row of the player chosen in the list; -1 for none.
    int chosen_row() const;
    QTreeWidget* list() const { return players_list; }
    QPushButton* add_button() const { return add_player_button; }
    QPushButton* rename_button() const { return rename_player_button; }
    QPushButton* delete_button() const { return delete_player_button; }
    QPushButton* goals_button() const { return player_goals_button; }

    // Asks for a name (the dialogs it opens close with `done`; tests answer them).
    void ask_to_add();
    void ask_to_rename();
    void ask_to_delete();
    // The chosen player's goals, in a dialog of their own; null without a chosen player.
    GoalsDialog* ask_for_goals();

private:
    void update_buttons();

    const Formatter& format;
    const ProgressTexts& texts;
    std::vector<Listed> players;
    QTreeWidget* players_list = nullptr;
    QPushButton* add_player_button = nullptr;
    QPushButton* rename_player_button = nullptr;
    QPushButton* delete_player_button = nullptr;
    QPushButton* player_goals_button = nullptr;
    QLabel* outcome = nullptr;
};

} // namespace halvoro::progress
