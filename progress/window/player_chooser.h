// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/players.h"
#include "progress/core/session_filter.h"
#include "progress/core/texts.h"

#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;

namespace halvoro::progress {

// Whose practice the window shows: one player, the one who practised last first, or all of them.
// A record of the unnamed player alone has nothing to choose between, and shows no chooser.
class PlayerChooser : public QWidget {
    Q_OBJECT

public:
    PlayerChooser(const ProgressTexts& texts, QWidget* parent);

    // The record's players, the last to practise first, after "All players". The chosen player
    // stays chosen while the record has them; all players are shown otherwise, and at first.
    void set_players(const std::vector<PlayerEntry>& players);
    // Chooses this player (no value: all players), as the player's own choice would.
    void choose(std::optional<qint64> player_id);

    SessionFilter filter() const;
    // The chosen player's name, or no value for all players.
    std::optional<QString> chosen_name() const;
    QComboBox* box() const { return players_box; }

signals:
    void chosen();

private:
    const ProgressTexts& texts;
    QComboBox* players_box = nullptr;
    std::vector<PlayerEntry> listed;
    bool anonymous = true;
};

} // namespace halvoro::progress
