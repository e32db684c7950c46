// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/lang_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace halvoro {

SavedLang load_lang() {
    // isFile() follows links and is false for directories, pipes and devices: a pipe would block
    // the start, a device might never end.
    const QFileInfo info(QString::fromLatin1(LANG_FILE));
    if (!info.isFile())
        return {};
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte more than allowed tells a file that is too large, even one still growing.
    const QByteArray bytes = file.read(max_lang_file_bytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > max_lang_file_bytes)
        return {};
    return parse_saved_lang(bytes);
}

QByteArray lang_file_content(QStringView code) {
    // Qt's compact form has no space after the colon, so only the quoting is left to Qt.
    const QByteArray quoted =
        QJsonDocument(QJsonArray{code.toString()}).toJson(QJsonDocument::Compact);
    return "{\"lang\": " + quoted.sliced(1, quoted.size() - 2) + '}';
}

bool save_lang(const QString& lang) {
    // QSaveFile writes a temporary file beside the final one and renames it into place only when
    // all went well. It resolves symbolic links itself, dangling ones too, and writes the final
    // target; a link loop has no target and is replaced by a plain file.
    QSaveFile file(QString::fromLatin1(LANG_FILE));
    // A folder that takes no new file can still hold a setting file that may be written: then,
    // and only then, QSaveFile (Qt 6.4) rewrites it in place. That is, when creating the
    // temporary file is refused for want of permission (EACCES) and the file itself opens for
    // writing; a read-only disk, a full one or a file that may not be written still fail, and
    // everywhere else the file is replaced whole. In place, a write cut short leaves the file
    // cut short, which reads as no language saved.
    file.setDirectWriteFallback(true);
    // Unbuffered, because a buffered QSaveFile (Qt 6.4) commits a write that the disk cut short as
    // if it were whole; this way the short count shows here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray content = lang_file_content(lang);
    if (file.write(content) != content.size())
        return false; // dropped uncommitted, QSaveFile removes the temporary file
    return file.commit();
}

} // namespace halvoro
