// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a pointer lands on the canvas, as the mouse and the touch routes both read it.
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QPoint>
#include <QPointF>
#include <QtMath>

namespace halvoro {

// The canvas pixel under a position: rounded down, as the game's coordinates always were.
inline QPoint canvas_point(QPointF pos) {
    return {qFloor(pos.x()), qFloor(pos.y())};
}

// The embedded widget `item` belongs to, or nullptr when it is drawn on the canvas itself.
inline QGraphicsProxyWidget* proxy_of(QGraphicsItem* item) {
    for (; item; item = item->parentItem()) {
        if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item))
            return proxy;
    }
    return nullptr;
}

} // namespace halvoro
