// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace halvoro {

class Canvas;

// A finger on the canvas plays as a left-button drag of the first finger down. Left to Qt,
// unhandled touch turns into mouse input with a hover move where the finger lands, and every event
// of a second finger moves the emulated pointer as well; so the view takes touch itself, except
// where a finger lands on an embedded button, which Qt's mouse emulation presses as usual.
// Installs that routing on `canvas`'s viewport; the canvas owns it.
void route_touch(Canvas* canvas);

} // namespace halvoro
