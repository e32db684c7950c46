// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/touch_router.h"

#include "app/canvas.h"
#include "app/scene_points.h"

#include <QGraphicsProxyWidget>
#include <QTouchEvent>
#include <QtMath>

#include <optional>

namespace halvoro {

namespace {

class TouchRouter final : public QObject {
public:
    explicit TouchRouter(Canvas* canvas) : QObject(canvas), canvas(canvas) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            return route(static_cast<QTouchEvent*>(event));
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    bool route(QTouchEvent* event) {
        if (event->type() == QEvent::TouchBegin)
            return begin(event);
        if (!taken)
            return false; // a touch on a button, left to the mouse emulation
        event->accept();
        // A cancelled touch (the system took it over) releases nothing: like a press whose
        // release never reaches the canvas, it leaves what it pressed pressed.
        if (finger && event->type() != QEvent::TouchCancel) {
            if (const QEventPoint* point = event->pointById(*finger))
                follow(*point, event->timestamp());
        }
        if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
            taken = false;
            finger.reset();
        }
        return true;
    }

    void follow(const QEventPoint& point, quint64 stamp) {
        if (point.state() == QEventPoint::State::Updated) {
            emit canvas->moved(canvas_point(point.position()), true, stamp);
        } else if (point.state() == QEventPoint::State::Released) {
            finger.reset();
            emit canvas->left_released(canvas_point(point.position()), PointerKind::touch, stamp);
        }
    }

    bool begin(QTouchEvent* event) {
        // A touchpad moves the pointer, which brings its own mouse events.
        if (event->device()->type() != QInputDevice::DeviceType::TouchScreen ||
            event->points().isEmpty())
            return false;
        const QEventPoint& first = event->points().first();
        if (proxy_of(canvas->itemAt(first.position().toPoint())))
            return false;
        taken = true;
        finger = first.id();
        event->accept();
        emit canvas->left_pressed(canvas_point(first.position()), PointerKind::touch,
                                  event->timestamp());
        return true;
    }

    Canvas* canvas;
    bool taken = false;        // this touch sequence belongs to the canvas
    std::optional<int> finger; // the touch point that plays the left button, while it is down
};

} // namespace

void route_touch(Canvas* canvas) {
    canvas->viewport()->installEventFilter(new TouchRouter(canvas));
}

} // namespace halvoro
