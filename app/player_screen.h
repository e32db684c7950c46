// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/player_name.h"
#include "rules/text_table.h"

#include <QFrame>
#include <QList>
#include <QStringList>

#include <cstddef>

class QLabel;
class QLineEdit;
class QPushButton;

namespace halvoro {

// The texts of the player screen.
enum class PlayerText : std::size_t {
    title,      // "Who is practising?"
    new_player, // the caption of the typed name
    hint,       // what to type: a first name, initials or a code
    start,      // the button that takes the typed name
    empty,      // why a typed name was refused
    too_long,
    unfit_character,
};
inline constexpr std::size_t player_text_count = 7;
static_assert(static_cast<std::size_t>(PlayerText::unfit_character) + 1 == player_text_count);

using PlayerScreenTexts = LanguageTexts<PlayerText, player_text_count>;

extern const PlayerScreenTexts english_player_texts;
extern const PlayerScreenTexts chinese_player_texts;

// "Who is practising?": a button for each player of the record, the last chosen first, and a
// field for a new player's name. It takes its own input: the pointer, touch and the keyboard
// (Tab between the buttons and the field, Space or Enter on a button, Enter in the field). Names
// are shown as plain text, never as markup or as a button's shortcut.
class PlayerScreen final : public QFrame {
    Q_OBJECT

public:
    PlayerScreen(const PlayerScreenTexts& texts, const QStringList& players,
                 QWidget* parent = nullptr);

    const QList<QPushButton*>& player_buttons() const { return buttons; }
    QLineEdit* name_field() const { return field; }
    QPushButton* start_button() const { return start; }
    // Why the last typed name was refused; empty while none was.
    QString problem() const;

signals:
    // A player was chosen, or a new one named: the name, trimmed.
    void chosen(const QString& name);

protected:
    void changeEvent(QEvent* event) override;

private:
    void take_typed_name();
    // Gives the name field room for its hint and a margin on each side in the font it has now:
    // the canvas gives the screen its own font once it is placed on it.
    void fit_field();

    const PlayerScreenTexts& texts;
    QList<QPushButton*> buttons;
    QLineEdit* field = nullptr;
    QPushButton* start = nullptr;
    QLabel* problem_line = nullptr;
};

} // namespace halvoro
