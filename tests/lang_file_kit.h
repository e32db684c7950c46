// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the language setting's tests share: a setting written by hand, and the file read back.
#include "file_kit.h"
#include "rules/lang_file.h"

#include <QByteArray>
#include <QString>

namespace halvoro::kit {

// A hand-written "en" setting, longer than either the game writes.
inline const QByteArray longer_en_content =
    "{\n    \"lang\": \"en\",\n    \"note\": \"by hand\"\n}\n";

// The whole of a file, or a mark that no setting holds when it cannot be read.
inline QByteArray read_setting(const QString& path) {
    return read_all(path, QByteArrayLiteral("(unreadable)"));
}

// The code a saved value names, or "" for none.
inline QString code_of(const SavedLang& saved) {
    return saved_language_code(saved).value_or(QString());
}

} // namespace halvoro::kit
