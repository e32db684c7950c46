// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/language.h"
#include "progress/window/progress_window.h"

#include <QString>

#include <memory>

namespace halvoro::progress::testing {

// How long a test waits for the window's reader at most.
inline constexpr int window_wait_ms = 30000;

// A window on the record at `path`, shown, once it shows the record: its list, its figures and
// its first charts, which come in any order; only its page when there is no record to show.
// Null when the reader never answered.
std::unique_ptr<ProgressWindow> open_window(const QString& path,
                                            Language language = Language::english);

// The text of a cell of the session list, as the list shows it (sorted).
QString cell(const ProgressWindow& window, int row, int column);

QByteArray read_all(const QString& path);

} // namespace halvoro::progress::testing
