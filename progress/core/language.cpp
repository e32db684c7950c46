// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/language.h"

namespace halvoro::progress {

QLocale locale_for(Language language, const QLocale& system) {
    if (language == Language::chinese)
        return system.language() == QLocale::Chinese
                   ? system
                   : QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    if (system.language() == QLocale::English || system.language() == QLocale::C)
        return system;
    return QLocale::c(); // English words, day month year: read alike everywhere
}

} // namespace halvoro::progress
