#include "progress/core/practice_settings.h"

#include <QSettings>

#include <array>

namespace halvoro::progress {

namespace {

constexpr char settings_organization[] = "halvoro";
constexpr char settings_application[] = "halvoro";

struct Option {
    const char* key;
    bool PracticeSettings::*value;
};
constexpr std::array<Option, 4> options{{
    {"practice/keep_record", &PracticeSettings::keep_record},
    {"practice/show_hold_times", &PracticeSettings::show_hold_times},
    {"practice/judgement_marks", &PracticeSettings::judgement_marks},
    {"practice/reduced_motion", &PracticeSettings::reduced_motion},
}};

} // namespace

PracticeSettings load_practice_settings() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                             QLatin1StringView(settings_organization),
                             QLatin1StringView(settings_application));
    PracticeSettings loaded;
    for (const Option& option : options) {
        // QVariant would read "yes" or "2" as true; a hand-edited typo keeps the default instead.
        const QString text = settings.value(QLatin1StringView(option.key)).toString();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0)
            loaded.*option.value = true;
        else if (text.compare(u"false", Qt::CaseInsensitive) == 0)
            loaded.*option.value = false;
    }
    return loaded;
}

bool save_practice_settings(const PracticeSettings& settings) {
    QSettings file(QSettings::IniFormat, QSettings::UserScope,
                   QLatin1StringView(settings_organization),
                   QLatin1StringView(settings_application));
    for (const Option& option : options)
        file.setValue(QLatin1StringView(option.key), settings.*option.value);
    file.sync();
    return file.status() == QSettings::NoError;
}

QString practice_settings_path() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                             QLatin1StringView(settings_organization),
                             QLatin1StringView(settings_application));
    return settings.fileName();
}

} // namespace halvoro::progress
