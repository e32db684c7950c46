// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace halvoro {

// The two languages every Halvoro program speaks.
enum class Language { english, chinese };

// "en" or "zh", the codes the game saves in lang.json.
QString language_code(Language language);

// The game's saved choice ("en" or "zh") when there is one, else the system's language: any
// Chinese locale reads as Chinese, every other as English.
Language language_for(const std::optional<QString>& saved_code, const QLocale& system);

// The language of lang.json in the working directory (the file the game keeps its choice in),
// else of the system locale.
Language choose_language();

} // namespace halvoro
