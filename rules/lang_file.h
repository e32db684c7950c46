// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/lang_json.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace halvoro {

// The language setting file. Relative: resolved against the working directory.
inline constexpr char LANG_FILE[] = "lang.json";

// A setting file larger than this reads as no value: ours are 14 bytes, and a bound keeps a stray
// huge file (or a link to one) from being read whole at start.
inline constexpr qint64 max_lang_file_bytes = 16 * 1024 * 1024;

// The saved value in LANG_FILE, following symbolic links. Every failure (no such regular file,
// unreadable, larger than max_lang_file_bytes, not a valid setting) gives no value.
SavedLang load_lang();

// The file's whole content for `code`: {"lang": "en"} for "en", that is compact JSON with one
// space after the colon and no newline (14 bytes for either code). Any string reads back as itself.
QByteArray lang_file_content(QStringView code);

// Writes lang_file_content(lang) to LANG_FILE through a temporary file renamed into place, so a
// failed write keeps the previous setting; where the folder takes no new file but the setting
// file may be written, rewrites that file in place instead. A symbolic link is followed and its
// final target written, so the link stays. True when the file now holds the new content: false
// when any step fails, the final replace included.
bool save_lang(const QString& lang);

} // namespace halvoro
