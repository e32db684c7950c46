// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvoro::progress {

namespace {
constexpr int dialog_width_px = 420;
}

SettingsDialog::SettingsDialog(const ProgressTexts& texts, QWidget* parent)
    : QDialog(parent), texts(texts) {
    setWindowTitle(texts[Text::settings_title]);
    // Room for the outcome of a delete on one or two lines.
    setMinimumWidth(dialog_width_px);
    auto* column = new QVBoxLayout(this);

    auto* practice = new QGroupBox(texts[Text::settings_practice], this);
    auto* practice_column = new QVBoxLayout(practice);
    const PracticeSettings saved = load_practice_settings();
    const auto add_box = [&](Text text, bool checked) {
        auto* box = new QCheckBox(texts[text], practice);
        box->setChecked(checked);
        practice_column->addWidget(box);
        return box;
    };
    keep_record = add_box(Text::keep_record, saved.keep_record);
    show_hold_times = add_box(Text::show_hold_times, saved.show_hold_times);
    judgement_marks = add_box(Text::judgement_marks, saved.judgement_marks);
    reduced_motion = add_box(Text::reduced_motion, saved.reduced_motion);
    column->addWidget(practice);

    auto* privacy = new QGroupBox(texts[Text::settings_privacy], this);
    auto* privacy_column = new QVBoxLayout(privacy);
    delete_all = new QPushButton(texts[Text::delete_all], privacy);
    privacy_column->addWidget(delete_all, 0, Qt::AlignLeft);
    column->addWidget(privacy);

    outcome_label = new QLabel(this);
    outcome_label->setWordWrap(true);
    column->addWidget(outcome_label);

    auto* buttons = new QDialogButtonBox(this);
    save = buttons->addButton(texts[Text::save_button], QDialogButtonBox::AcceptRole);
    buttons->addButton(texts[Text::cancel_button], QDialogButtonBox::RejectRole);
    column->addWidget(buttons);

    confirm_erase = [this] {
        QMessageBox question(QMessageBox::Warning, this->texts[Text::delete_title],
                             this->texts[Text::delete_question], QMessageBox::NoButton, this);
        QPushButton* confirm =
            question.addButton(this->texts[Text::delete_confirm], QMessageBox::DestructiveRole);
        QPushButton* keep =
            question.addButton(this->texts[Text::cancel_button], QMessageBox::RejectRole);
        question.setDefaultButton(keep);
        question.exec();
        return question.clickedButton() == confirm;
    };
    connect(delete_all, &QPushButton::clicked, this, [this] { ask_and_erase(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { save_and_close(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PracticeSettings SettingsDialog::chosen() const {
    PracticeSettings settings;
    settings.keep_record = keep_record->isChecked();
    settings.show_hold_times = show_hold_times->isChecked();
    settings.judgement_marks = judgement_marks->isChecked();
    settings.reduced_motion = reduced_motion->isChecked();
    return settings;
}

void SettingsDialog::save_and_close() {
    if (save_practice_settings(chosen())) {
        accept();
        return;
    }
    outcome_label->setText(
        texts[Text::settings_failed].arg(QDir::toNativeSeparators(practice_settings_path())));
}

void SettingsDialog::ask_and_erase() {
    if (erase_refused || !confirm_erase || !confirm_erase())
        return;
    delete_all->setEnabled(false);
    outcome_label->clear();
    if (erase)
        erase();
}

void SettingsDialog::refuse_erase(const QString& reason) {
    erase_refused = true;
    delete_all->setEnabled(false);
    delete_all->setToolTip(reason);
    outcome_label->setText(reason);
}

void SettingsDialog::erase_finished(const QString& outcome) {
    delete_all->setEnabled(!erase_refused);
    outcome_label->setText(outcome);
}

QString SettingsDialog::outcome() const {
    return outcome_label->text();
}

} // namespace halvoro::progress
