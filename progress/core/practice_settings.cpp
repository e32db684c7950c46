// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/practice_settings.h"

#include <QSettings>

namespace halvoro::progress {

PracticeSettings load_practice_settings() {
    return read_practice_options();
}

bool save_practice_settings(const PracticeSettings& settings) {
    QSettings file(halvoro::practice_settings_path(), QSettings::IniFormat);
    write_practice_options(file, settings);
    file.sync();
    return file.status() == QSettings::NoError;
}

QString practice_settings_path() {
    return halvoro::practice_settings_path();
}

} // namespace halvoro::progress
