// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace feel {

namespace {

constexpr unsigned long all_planes = ~0UL;
constexpr int current_screen = -1; // XTest's "the screen the pointer is on"
constexpr unsigned int left_button = 1;

} // namespace

struct XScreen::Connection {
    Display* display = nullptr;
    Window root = 0;
};

XScreen::XScreen() : connection(std::make_unique<Connection>()) {
    connection->display = XOpenDisplay(nullptr);
    if (connection->display)
        connection->root = DefaultRootWindow(connection->display);
}

XScreen::~XScreen() {
    if (connection->display)
        XCloseDisplay(connection->display);
}

bool XScreen::connected() const {
    return connection->display != nullptr;
}

Rgb XScreen::pixel(int x, int y) {
    XImage* image =
        XGetImage(connection->display, connection->root, x, y, 1, 1, all_planes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // A 24-bit TrueColor visual, as Xvfb's -screen WxHx24 gives, holds 0xRRGGBB.
    return static_cast<Rgb>(value & 0xffffffUL);
}

void XScreen::move_pointer(int x, int y) {
    XTestFakeMotionEvent(connection->display, current_screen, x, y, CurrentTime);
    XFlush(connection->display);
}

void XScreen::click(int x, int y) {
    press(x, y);
    release(x, y);
}

void XScreen::press(int x, int y) {
    Display* display = connection->display;
    XTestFakeMotionEvent(display, current_screen, x, y, CurrentTime);
    XTestFakeButtonEvent(display, left_button, True, CurrentTime);
    XSync(display, False);
}

void XScreen::release(int x, int y) {
    Display* display = connection->display;
    XTestFakeMotionEvent(display, current_screen, x, y, CurrentTime);
    XTestFakeButtonEvent(display, left_button, False, CurrentTime);
    XSync(display, False);
}

} // namespace feel
