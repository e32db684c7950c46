#include "rules/progress.h"

#include <QFileInfo>

namespace halvoro {

QString asset_path(const QString& start_path, const QString& name) {
    const qsizetype slash = start_path.lastIndexOf(u'/');
    if (slash < 0)
        return name;
    // "/halvoro" has the root as its directory part.
    return start_path.left(slash + 1) + name;
}

bool is_regular_file(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace halvoro
