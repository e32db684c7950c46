// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_contents.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace halvoro {

namespace {

// Follows the window's size; owned by the contents, so it ends with them.
class ContentsFiller final : public QObject {
public:
    ContentsFiller(QWidget* window, QWidget* contents, QSize least)
        : QObject(contents), window(window), contents(contents), least(least) {
        window->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window && event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        contents->setGeometry(0, 0, std::max(window->width(), least.width()),
                              std::max(window->height(), least.height()));
    }

    QWidget* window;
    QWidget* contents;
    QSize least;
};

} // namespace

void fill_window_at_least(QWidget* window, QWidget* contents, QSize least) {
    new ContentsFiller(window, contents, least);
}

} // namespace halvoro
