// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

class QWidget;

namespace halvoro {

// Keeps `contents` over the whole of `window`, but never smaller than `least`: a larger window
// gives the contents its room, while one that the player makes smaller leaves every widget of
// the contents its size and place and cuts them at its edge. The window itself gets no minimum
// size from its contents.
void fill_window_at_least(QWidget* window, QWidget* contents, QSize least);

} // namespace halvoro
