// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/players_dialog.h"

#include "progress/window/goals_dialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace halvoro::progress {

namespace {

enum Column { name_column, sessions_column, last_column, column_count };
// Room for a few names before the list scrolls.
constexpr int list_min_width_px = 480;
constexpr int list_min_height_px = 220;

QString shown_name(const ProgressTexts& texts, const QString& name) {
    return name.isEmpty() ? texts[Text::unnamed_player] : name;
}

} // namespace

PlayersDialog::PlayersDialog(const Formatter& format, QWidget* parent)
    : QDialog(parent), format(format), texts(format.texts()) {
    setWindowTitle(texts[Text::players_title]);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    players_list = new QTreeWidget(this);
    players_list->setColumnCount(column_count);
    players_list->setHeaderLabels({texts[Text::player_column_name],
                                   texts[Text::player_column_sessions],
                                   texts[Text::player_column_last]});
    players_list->setRootIsDecorated(false);
    players_list->setSelectionMode(QAbstractItemView::SingleSelection);
    players_list->setMinimumSize(list_min_width_px, list_min_height_px);
    players_list->header()->setStretchLastSection(false);
    players_list->header()->setSectionResizeMode(name_column, QHeaderView::Stretch);
    row->addWidget(players_list, 1);
    auto* buttons = new QVBoxLayout;
    add_player_button = new QPushButton(texts[Text::player_add], this);
    rename_player_button = new QPushButton(texts[Text::player_rename], this);
    delete_player_button = new QPushButton(texts[Text::player_delete], this);
    buttons->addWidget(add_player_button);
    buttons->addWidget(rename_player_button);
    buttons->addWidget(delete_player_button);
    player_goals_button = new QPushButton(texts[Text::player_goals], this);
    buttons->addWidget(player_goals_button);
    buttons->addStretch(1);
    row->addLayout(buttons);
    column->addLayout(row, 1);
    outcome = new QLabel(this);
    // Names in it are data: never markup.
    outcome->setTextFormat(Qt::PlainText);
    outcome->setWordWrap(true);
    column->addWidget(outcome);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(texts[Text::close_button]);
    column->addWidget(close);

    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add_player_button, &QPushButton::clicked, this, [this] { ask_to_add(); });
    connect(rename_player_button, &QPushButton::clicked, this, [this] { ask_to_rename(); });
    connect(delete_player_button, &QPushButton::clicked, this, [this] { ask_to_delete(); });
    connect(player_goals_button, &QPushButton::clicked, this, [this] { ask_for_goals(); });
    connect(players_list, &QTreeWidget::itemSelectionChanged, this, [this] { update_buttons(); });
    update_buttons();
}

void PlayersDialog::set_players(const std::vector<Listed>& listed) {
    const int kept_row = chosen_row();
    const qint64 kept_id = kept_row >= 0 ? players[std::size_t(kept_row)].player.id : -1;
    players = listed;
    players_list->clear();
    for (const Listed& entry : players) {
        // QTreeWidgetItem shows its texts as plain text.
        auto* item = new QTreeWidgetItem(players_list);
        item->setText(name_column, shown_name(texts, entry.player.name));
        item->setText(sessions_column, format.count(entry.player.sessions));
        item->setTextAlignment(sessions_column, Qt::AlignRight | Qt::AlignVCenter);
        // In the window's language and time zone, as the session list shows it.
        const QDateTime last =
            QDateTime::fromString(entry.player.last_started_utc, Qt::ISODateWithMs);
        item->setText(last_column,
                      entry.player.last_started_utc.isEmpty()
                          ? QString()
                          : format.date_time(last.toUTC(), entry.player.last_started_utc));
        if (entry.player.id == kept_id)
            item->setSelected(true);
    }
    for (int c = sessions_column; c < column_count; ++c)
        players_list->resizeColumnToContents(c);
    update_buttons();
}

void PlayersDialog::show_outcome(const QString& line) {
    outcome->setText(line);
}

int PlayersDialog::chosen_row() const {
    const QList<QTreeWidgetItem*> chosen = players_list->selectedItems();
    return chosen.isEmpty() ? -1 : players_list->indexOfTopLevelItem(chosen.front());
}

void PlayersDialog::update_buttons() {
    const bool one = chosen_row() >= 0;
    rename_player_button->setEnabled(one);
    delete_player_button->setEnabled(one);
    player_goals_button->setEnabled(one);
}

GoalsDialog* PlayersDialog::ask_for_goals() {
    const int row = chosen_row();
    if (row < 0)
        return nullptr;
    const PlayerEntry player = players[std::size_t(row)].player;
    auto* ask = new GoalsDialog(format, shown_name(texts, player.name), player.goals, this);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->save = [this, id = player.id](const PlayerGoals& goals) {
        if (set_goals)
            set_goals(id, goals);
    };
    ask->open();
    return ask;
}

void PlayersDialog::ask_to_add() {
    auto* ask = new QInputDialog(this);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(texts[Text::player_add_title]);
    ask->setLabelText(texts[Text::player_name_prompt]);
    ask->setOkButtonText(texts[Text::save_button]);
    ask->setCancelButtonText(texts[Text::cancel_button]);
    connect(ask, &QInputDialog::textValueSelected, this, [this](const QString& name) {
        if (add)
            add(name);
    });
    ask->open();
}

void PlayersDialog::ask_to_rename() {
    const int row = chosen_row();
    if (row < 0)
        return;
    const PlayerEntry player = players[std::size_t(row)].player;
    auto* ask = new QInputDialog(this);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(texts[Text::player_rename_title]);
    ask->setLabelText(texts[Text::player_name_prompt]);
    ask->setTextValue(player.name);
    ask->setOkButtonText(texts[Text::save_button]);
    ask->setCancelButtonText(texts[Text::cancel_button]);
    connect(ask, &QInputDialog::textValueSelected, this,
            [this, id = player.id](const QString& name) {
                if (rename)
                    rename(id, name);
            });
    ask->open();
}

void PlayersDialog::ask_to_delete() {
    const int row = chosen_row();
    if (row < 0)
        return;
    const Listed entry = players[std::size_t(row)];
    auto* ask =
        new QMessageBox(QMessageBox::Warning, texts[Text::player_delete_title],
                        texts[Text::player_delete_question].arg(
                            shown_name(texts, entry.player.name),
                            QString::number(entry.player.sessions), QString::number(entry.presses)),
                        QMessageBox::Cancel, this);
    // The name is data: "<b>Li</b>" reads as typed.
    ask->setTextFormat(Qt::PlainText);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm =
        ask->addButton(texts[Text::player_delete_confirm], QMessageBox::DestructiveRole);
    ask->button(QMessageBox::Cancel)->setText(texts[Text::cancel_button]);
    ask->setDefaultButton(QMessageBox::Cancel);
    connect(confirm, &QPushButton::clicked, this, [this, id = entry.player.id] {
        if (erase)
            erase(id);
    });
    ask->open();
}

} // namespace halvoro::progress
