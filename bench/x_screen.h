// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The X server as a player's hands and eyes: real pointer motion through XTest, and the colour of
// one screen pixel as the server holds it.
#include <cstdint>
#include <memory>

namespace feel {

using Rgb = std::uint32_t; // 0xRRGGBB

class XScreen {
public:
    // Connects to $DISPLAY; check `connected()`.
    XScreen();
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool connected() const;
    // The pixel at (x, y) on the root window: what the screen shows there.
    Rgb pixel(int x, int y);
    // Moves the pointer to (x, y) as a mouse would, and sends the request at once.
    void move_pointer(int x, int y);
    // A click of the left button at (x, y).
    void click(int x, int y);
    // The left button goes down, or up, at (x, y); sent at once.
    void press(int x, int y);
    void release(int x, int y);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace feel
