// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/language.h"

#include "rules/lang_file.h"

namespace halvoro {

QString language_code(Language language) {
    return language == Language::chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

Language language_for(const std::optional<QString>& saved_code, const QLocale& system) {
    if (saved_code)
        return *saved_code == u"zh" ? Language::chinese : Language::english;
    return system.language() == QLocale::Chinese ? Language::chinese : Language::english;
}

Language choose_language() {
    return language_for(saved_language_code(load_lang()), QLocale::system());
}

} // namespace halvoro
