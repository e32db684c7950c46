// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/practice_options.h"

#include <QSettings>
#include <QStandardPaths>

#include <array>

namespace halvoro {

namespace {

struct OptionKey {
    const char* key;
    bool PracticeOptions::*field;
};

constexpr std::array<OptionKey, 4> option_keys{{
    {"practice/show_hold_times", &PracticeOptions::show_hold_times},
    {"practice/judgement_marks", &PracticeOptions::judgement_marks},
    {"practice/reduced_motion", &PracticeOptions::reduced_motion},
    {"practice/keep_record", &PracticeOptions::keep_record},
}};

} // namespace

PracticeOptions read_practice_options(const QSettings& settings) {
    PracticeOptions options;
    if (settings.status() != QSettings::NoError)
        return options;
    for (const OptionKey& option : option_keys) {
        const QVariant value = settings.value(QLatin1String(option.key));
        // Only the two words count: "1", "yes" or "True" could mean anything to whoever wrote it.
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString text = value.toString();
        if (text == u"true")
            options.*option.field = true;
        else if (text == u"false")
            options.*option.field = false;
    }
    return options;
}

QString practice_settings_path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/halvoro/halvoro.conf");
}

PracticeOptions read_practice_options() {
    const QSettings settings(practice_settings_path(), QSettings::IniFormat);
    return read_practice_options(settings);
}

void write_practice_options(QSettings& settings, const PracticeOptions& options) {
    for (const OptionKey& option : option_keys)
        settings.setValue(QLatin1String(option.key),
                          options.*option.field ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace halvoro
