// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/practice_settings.h"
#include "progress/core/texts.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace halvoro::progress {

// The one settings dialog: the practice options the game reads ([practice] in halvoro.conf),
// saved with Save, and deleting every record after a confirmation.
class SettingsDialog : public QDialog {
public:
    SettingsDialog(const ProgressTexts& texts, QWidget* parent);

    // Asks the player whether to delete everything; a question box unless replaced.
    std::function<bool()> confirm_erase;
    // Starts the delete; the window answers with erase_finished.
    std::function<void()> erase;

    // Turns the delete off for good, saying why: a record this window may not delete.
    void refuse_erase(const QString& reason);
    // Shows how the delete went, in the window's words.
    void erase_finished(const QString& outcome);
    // What the boxes say now.
    PracticeSettings chosen() const;
    // The outcome of the last save or delete, as the dialog shows it.
    QString outcome() const;
    QPushButton* delete_button() const { return delete_all; }
    QPushButton* save_button() const { return save; }

private:
    void save_and_close();
    void ask_and_erase();

    const ProgressTexts& texts;
    QCheckBox* keep_record = nullptr;
    QCheckBox* show_hold_times = nullptr;
    QCheckBox* judgement_marks = nullptr;
    QCheckBox* reduced_motion = nullptr;
    QPushButton* delete_all = nullptr;
    QPushButton* save = nullptr;
    QLabel* outcome_label = nullptr;
    bool erase_refused = false;
};

} // namespace halvoro::progress
