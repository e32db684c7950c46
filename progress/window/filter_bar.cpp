// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/filter_bar.h"

#include "progress/core/session_filter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <span>

namespace halvoro::progress {

namespace {

constexpr int group_gap_px = 16;

void keep_one_on(std::span<QCheckBox* const> boxes) {
    const auto on = std::count_if(boxes.begin(), boxes.end(),
                                  [](const QCheckBox* box) { return box->isChecked(); });
    for (QCheckBox* box : boxes)
        box->setEnabled(!(on == 1 && box->isChecked()));
}

} // namespace

FilterBar::FilterBar(const Formatter& format, QWidget* parent) : QWidget(parent) {
    const ProgressTexts& texts = format.texts();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const QString date_format = format.locale().dateFormat(QLocale::ShortFormat);
    const auto date_edit = [&] {
        auto* edit = new QDateEdit(this);
        edit->setLocale(format.locale());
        edit->setDisplayFormat(date_format);
        edit->setCalendarPopup(true);
        edit->setDate(QDate::currentDate());
        edit->setEnabled(false);
        connect(edit, &QDateEdit::dateChanged, this, [this] { on_change(); });
        return edit;
    };
    from_check = new QCheckBox(texts[Text::filter_from], this);
    from_date = date_edit();
    to_check = new QCheckBox(texts[Text::filter_to], this);
    to_date = date_edit();
    from_date->setAccessibleName(texts[Text::filter_from]);
    to_date->setAccessibleName(texts[Text::filter_to]);
    for (QCheckBox* box : {from_check, to_check})
        connect(box, &QCheckBox::toggled, this, [this] { on_change(); });
    row->addWidget(from_check);
    row->addWidget(from_date);
    row->addWidget(to_check);
    row->addWidget(to_date);
    row->addSpacing(group_gap_px);

    row->addWidget(new QLabel(texts[Text::filter_difficulties], this));
    for (std::size_t i = 0; i < difficulty_names.size(); ++i) {
        difficulty_checks[i] =
            new QCheckBox(format.difficulty(QLatin1StringView(difficulty_names[i])), this);
        difficulty_checks[i]->setChecked(true);
        connect(difficulty_checks[i], &QCheckBox::toggled, this, [this] { on_change(); });
        row->addWidget(difficulty_checks[i]);
    }
    row->addSpacing(group_gap_px);
    row->addWidget(new QLabel(texts[Text::filter_pointers], this));
    for (const Pointer pointer : all_pointers) {
        QCheckBox*& box = pointer_checks[index_of(pointer)];
        box = new QCheckBox(format.pointer(pointer), this);
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this] { on_change(); });
        row->addWidget(box);
    }
    row->addStretch(1);
}

SessionChoice FilterBar::choice() const {
    SessionChoice chosen;
    if (from_check->isChecked())
        chosen.from = from_date->date();
    if (to_check->isChecked())
        chosen.to = to_date->date();
    // Every difficulty on is no filter: a session of a difficulty the record names otherwise
    // stays in.
    if (!std::all_of(difficulty_checks.begin(), difficulty_checks.end(),
                     [](const QCheckBox* box) { return box->isChecked(); })) {
        for (std::size_t i = 0; i < difficulty_names.size(); ++i) {
            if (difficulty_checks[i]->isChecked())
                chosen.difficulties << QLatin1StringView(difficulty_names[i]);
        }
    }
    for (const Pointer pointer : all_pointers)
        chosen.pointers[index_of(pointer)] = pointer_checks[index_of(pointer)]->isChecked();
    return chosen;
}

void FilterBar::set_choice(const SessionChoice& choice) {
    quiet = true;
    from_check->setChecked(choice.from.has_value());
    if (choice.from)
        from_date->setDate(*choice.from);
    to_check->setChecked(choice.to.has_value());
    if (choice.to)
        to_date->setDate(*choice.to);
    for (std::size_t i = 0; i < difficulty_names.size(); ++i)
        difficulty_checks[i]->setChecked(
            choice.difficulties.isEmpty() ||
            choice.difficulties.contains(QLatin1StringView(difficulty_names[i])));
    for (const Pointer pointer : all_pointers)
        pointer_checks[index_of(pointer)]->setChecked(choice.takes(pointer));
    quiet = false;
    on_change();
}

void FilterBar::set_record_days(const QDate& first, const QDate& last) {
    quiet = true;
    if (!from_check->isChecked() && first.isValid())
        from_date->setDate(first);
    if (!to_check->isChecked() && last.isValid())
        to_date->setDate(last);
    quiet = false;
}

void FilterBar::settle() {
    from_date->setEnabled(from_check->isChecked());
    to_date->setEnabled(to_check->isChecked());
    keep_one_on(difficulty_checks);
    keep_one_on(pointer_checks);
}

void FilterBar::on_change() {
    settle();
    if (!quiet)
        emit changed();
}

} // namespace halvoro::progress
