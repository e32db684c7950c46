// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

namespace halvoro::progress {

// The paper a report is laid out for.
enum class Paper { a4, letter };

// The paper of the country a locale is of: Letter in the Americas that use it, A4 everywhere
// else (and for a locale of no country, such as C).
Paper paper_for(QLocale::Territory territory);

// The locale that names the paper, as the C library takes it: LC_ALL, else LC_PAPER, else LANG,
// the first that is set and not empty ("en_US.UTF-8" reads as en_US).
QLocale paper_locale();

} // namespace halvoro::progress
