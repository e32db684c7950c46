// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/language.h"

#include <QLocale>

namespace halvoro::progress {

// The window speaks the game's two languages, chosen as every Halvoro program chooses.
using halvoro::choose_language;
using halvoro::Language;
using halvoro::language_for;

// The locale the window writes its dates and numbers in: the system's when it speaks the
// window's language (the C locale counts as English), else the language's own, Taiwan's for
// Chinese as the texts are Traditional. A Chinese window never shows English month names.
QLocale locale_for(Language language, const QLocale& system);

} // namespace halvoro::progress
