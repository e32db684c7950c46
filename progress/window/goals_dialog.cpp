// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/goals_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace halvoro::progress {

namespace {

// One below each range: the box's "No goal".
constexpr int no_share = -1;
constexpr int no_spread = least_spread_ms - 1;
constexpr int spread_step_ms = 10;
constexpr int intro_width_px = 420;

QSpinBox* goal_box(int none, int most, const QString& suffix, const QString& none_text,
                   std::optional<int> value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(none, most);
    box->setSpecialValueText(none_text);
    box->setSuffix(suffix);
    box->setValue(value.value_or(none));
    return box;
}

std::optional<int> goal_of(const QSpinBox* box) {
    if (box->value() == box->minimum())
        return std::nullopt;
    return box->value();
}

} // namespace

GoalsDialog::GoalsDialog(const Formatter& format, const QString& shown_name,
                         const PlayerGoals& current, QWidget* parent)
    : QDialog(parent) {
    const ProgressTexts& texts = format.texts();
    // The name is data: a title is plain text.
    setWindowTitle(texts[Text::goals_title].arg(shown_name));
    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(texts[Text::goals_intro], this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setMinimumWidth(intro_width_px);
    column->addWidget(intro);
    auto* form = new QFormLayout;
    for (const Label label : all_labels) {
        const Goal& goal = current[index_of(label)];
        QSpinBox* share = goal_box(no_share, most_share_percent, texts[Text::goal_percent_suffix],
                                   texts[Text::goal_none], goal.share_right_percent, this);
        QSpinBox* spread = goal_box(no_spread, most_spread_ms, texts[Text::goal_ms_suffix],
                                    texts[Text::goal_none], goal.spread_ms, this);
        spread->setSingleStep(spread_step_ms);
        const QString share_name = texts[Text::goal_share_label].arg(format.label(label));
        const QString spread_name = texts[Text::goal_spread_label].arg(format.label(label));
        share->setAccessibleName(share_name);
        spread->setAccessibleName(spread_name);
        form->addRow(share_name, share);
        form->addRow(spread_name, spread);
        share_boxes[index_of(label)] = share;
        spread_boxes[index_of(label)] = spread;
    }
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(texts[Text::save_button]);
    buttons->button(QDialogButtonBox::Cancel)->setText(texts[Text::cancel_button]);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save)
            save(goals());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PlayerGoals GoalsDialog::goals() const {
    PlayerGoals chosen{};
    for (const Label label : all_labels) {
        chosen[index_of(label)].share_right_percent = goal_of(share_boxes[index_of(label)]);
        chosen[index_of(label)].spread_ms = goal_of(spread_boxes[index_of(label)]);
    }
    return chosen;
}

} // namespace halvoro::progress
