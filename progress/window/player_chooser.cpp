// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/player_chooser.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace halvoro::progress {

namespace {

// The item's data for "All players": no player has this id.
constexpr qint64 every_player = 0;

} // namespace

PlayerChooser::PlayerChooser(const ProgressTexts& texts, QWidget* parent)
    : QWidget(parent), texts(texts) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(texts[Text::player_chooser_label], this);
    players_box = new QComboBox(this);
    // Wide enough for the longest name it lists.
    players_box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label->setBuddy(players_box);
    row->addWidget(label);
    row->addWidget(players_box);
    connect(players_box, &QComboBox::currentIndexChanged, this, [this] { emit chosen(); });
    hide();
}

void PlayerChooser::set_players(const std::vector<PlayerEntry>& players) {
    const std::optional<qint64> kept = filter().player_id;
    listed = players;
    {
        // Filling the box is not a choice of the person's.
        const QSignalBlocker quiet(players_box);
        players_box->clear();
        players_box->addItem(texts[Text::all_players], every_player);
        // Item texts are plain text: a name that looks like markup shows as typed.
        for (const PlayerEntry& player : listed) {
            players_box->addItem(player.name.isEmpty() ? texts[Text::unnamed_player] : player.name,
                                 player.id);
        }
        const int found = players_box->findData(kept.value_or(every_player));
        players_box->setCurrentIndex(found >= 0 ? found : 0);
    }
    // Only the unnamed player: the record of one anonymous person, as before players had names,
    // read whole.
    anonymous = listed.empty() || (listed.size() == 1 && listed.front().name.isEmpty());
    setVisible(!anonymous);
}

void PlayerChooser::choose(std::optional<qint64> player_id) {
    const int found = players_box->findData(player_id.value_or(every_player));
    if (found >= 0)
        players_box->setCurrentIndex(found);
}

SessionFilter PlayerChooser::filter() const {
    SessionFilter chosen_filter;
    if (anonymous)
        return chosen_filter;
    const qint64 id = players_box->currentData().toLongLong();
    if (players_box->currentIndex() >= 0 && id != every_player)
        chosen_filter.player_id = id;
    return chosen_filter;
}

std::optional<QString> PlayerChooser::chosen_name() const {
    const std::optional<qint64> id = filter().player_id;
    for (const PlayerEntry& player : listed) {
        if (id && player.id == *id)
            return player.name;
    }
    return std::nullopt;
}

} // namespace halvoro::progress
