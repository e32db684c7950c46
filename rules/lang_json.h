// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvoro {

// Arrays and objects nested deeper than this many levels inside the saved value read as null.
// QJsonValue cannot hold much deeper values (Qt's reader stops at 1024 levels), and no reader of
// the setting looks below the value's own top level.
inline constexpr int kept_nesting_levels = 256;

// What the setting file holds under "lang", of whatever JSON kind; no value when the file gives
// none. Never holds QJsonValue::Undefined.
using SavedLang = std::optional<QJsonValue>;

// The saved value in `bytes`, a whole file's content. It has one only when the bytes are valid
// UTF-8 and exactly one JSON object (RFC 8259: no byte order mark, nothing but JSON white space
// around it, no nesting limit) with a member "lang"; the last such member counts. A number beyond
// the double range reads as the largest double of its sign, or the smallest if it is too small
// but not zero: a number reads as zero only when it is zero. Linear time.
SavedLang parse_saved_lang(QByteArrayView bytes);

// Whether `saved` means a language was chosen: false for no value, null, false, a number equal
// to zero, "", [] and {}; true for everything else.
bool counts_as_saved_language(const SavedLang& saved);

// "en" or "zh" when `saved` is exactly that string (same case, nothing around it); no value for
// anything else.
std::optional<QString> saved_language_code(const SavedLang& saved);

} // namespace halvoro
