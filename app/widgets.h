// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

class QFont;
class QPushButton;
class QWidget;

namespace halvoro {

// A push button as wide as `chars` digits of `font` (the application's font when none is given),
// plus the style's margins.
QPushButton* make_button(const QString& text, int chars, const QFont* font = nullptr,
                         QWidget* parent = nullptr);

// Takes a panel off the screen at once and frees it once the click that led here has unwound.
void dispose_panel(QPointer<QFrame>& panel);

// Sizes `panel` to its contents and puts its centre on the centre of its parent window.
// A panel is raised above the canvas when it is shown; this keeps its place in the stack.
void centre_panel(QWidget* panel);

} // namespace halvoro
