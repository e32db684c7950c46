// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets.h"

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace halvoro {

QPushButton* make_button(const QString& text, int chars, const QFont* font, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    if (font)
        button->setFont(*font);
    // Enter and Return press a focused button too, as they do in any dialog.
    button->setAutoDefault(true);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    const int text_width = button->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars;
    const QSize contents(text_width, button->fontMetrics().height());
    const QSize size =
        button->style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, button);
    button->setFixedWidth(size.width());
    return button;
}

void dispose_panel(QPointer<QFrame>& panel) {
    if (!panel)
        return;
    panel->hide();
    panel->deleteLater();
    panel = nullptr;
}

void centre_panel(QWidget* panel) {
    panel->adjustSize();
    const QWidget* window = panel->parentWidget();
    panel->move((window->width() - panel->width()) / 2, (window->height() - panel->height()) / 2);
}

} // namespace halvoro
