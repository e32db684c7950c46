#pragma once

#include <QString>

namespace halvoro::progress {

// The practice options, in [practice] of the settings the game and this program share:
// QSettings(IniFormat, UserScope, "halvoro", "halvoro"), values true or false. Qt names that
// file $XDG_CONFIG_HOME/halvoro/halvoro.ini (~/.config/halvoro/halvoro.ini).
struct PracticeSettings {
    bool keep_record = true;
    bool show_hold_times = false;
    bool judgement_marks = false;
    bool reduced_motion = false;

    friend bool operator==(const PracticeSettings&, const PracticeSettings&) = default;
};

// The saved options; any option missing or not exactly true or false (in any case) keeps its
// default.
PracticeSettings load_practice_settings();

// Writes all four; false when the file could not be written. Other sections and keys stay.
bool save_practice_settings(const PracticeSettings& settings);

// The settings file's path, for messages.
QString practice_settings_path();

} // namespace halvoro::progress
