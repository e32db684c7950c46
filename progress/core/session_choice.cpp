// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/session_choice.h"

#include <algorithm>

namespace halvoro::progress {

bool SessionChoice::takes_session(const QDateTime& started, const QString& difficulty,
                                  const QTimeZone& zone) const {
    if (!difficulties.isEmpty() && !difficulties.contains(difficulty))
        return false;
    if (!from && !to)
        return true;
    if (!started.isValid())
        return false;
    const QDate day = started.toTimeZone(zone).date();
    return (!from || day >= *from) && (!to || day <= *to);
}

bool SessionChoice::every_pointer() const {
    return std::all_of(pointers.begin(), pointers.end(), [](bool taken) { return taken; });
}

} // namespace halvoro::progress
