// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/open_practice_log.h"

#include "record/sqlite_practice_log.h"

#include <QStandardPaths>

namespace halvoro {

QString default_record_dir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

std::unique_ptr<PracticeLog> open_practice_log(const QString& dir, const QString& game_version) {
    return std::make_unique<SqlitePracticeLog>(dir.isEmpty() ? default_record_dir() : dir,
                                               game_version);
}

} // namespace halvoro
