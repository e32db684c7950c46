#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace halvoro {

// The language setting file. Relative: resolved against the working directory.
inline constexpr char LANG_FILE[] = "lang.json";

// A setting file larger than this reads as no value: ours are 14 bytes, and a bound keeps a stray
// huge file (or a link to one) from being read whole at start.
inline constexpr qint64 max_lang_file_bytes = 16 * 1024 * 1024;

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

// The saved value in LANG_FILE, following symbolic links. Every failure (no such regular file,
// unreadable, larger than max_lang_file_bytes, not a valid setting) gives no value.
SavedLang load_lang();

// Whether `saved` means a language was chosen: false for no value, null, false, a number equal
// to zero, "", [] and {}; true for everything else.
bool counts_as_saved_language(const SavedLang& saved);

// "en" or "zh" when `saved` is exactly that string (same case, nothing around it); no value for
// anything else.
std::optional<QString> saved_language_code(const SavedLang& saved);

// The file's whole content for `code`: {"lang": "en"} for "en", that is compact JSON with one
// space after the colon and no newline (14 bytes for either code). Any string reads back as itself.
QByteArray lang_file_content(QStringView code);

// Writes lang_file_content(lang) to LANG_FILE through a temporary file renamed into place, so a
// failed write keeps the previous setting. A symbolic link is followed and its final target
// written, so the link stays. True when the file now holds the new content.
bool save_lang(const QString& lang);

} // namespace halvoro
