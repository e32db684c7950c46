// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/message_page.h"

#include "progress/window/chart_kit.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace halvoro::progress {

namespace {

constexpr int motif_size_px = 120;
constexpr int title_point_size = 16;
constexpr int text_width_px = 560;
constexpr int ripple_width_px = 3;
constexpr int ring_width_px = 6;
constexpr qreal ripple_radius = 0.46; // of the motif's size
constexpr qreal circle_radius = 0.3;
constexpr qreal press_radius = 0.09;
constexpr int ripple_alpha = 90;

// A circle judged right with its ripple, as on the game's icon.
class CircleMotif : public QWidget {
public:
    explicit CircleMotif(QWidget* parent) : QWidget(parent) {
        setFixedSize(motif_size_px, motif_size_px);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = rect().center();
        const qreal size = width();
        QColor ripple = palette::right;
        ripple.setAlpha(ripple_alpha);
        painter.setPen(QPen(ripple, ripple_width_px));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, size * ripple_radius, size * ripple_radius);
        painter.setPen(QPen(palette::right, ring_width_px));
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, size * circle_radius, size * circle_radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::short_press);
        painter.drawEllipse(centre, size * press_radius, size * press_radius);
    }
};

} // namespace

MessagePage::MessagePage(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(new CircleMotif(this), 0, Qt::AlignHCenter);
    title_label = new QLabel(this);
    QFont title_font = title_label->font();
    title_font.setPointSize(title_point_size);
    title_font.setBold(true);
    title_label->setFont(title_font);
    title_label->setAlignment(Qt::AlignCenter);
    title_label->setWordWrap(true);
    title_label->setFixedWidth(text_width_px);
    column->addWidget(title_label, 0, Qt::AlignHCenter);
    body_label = new QLabel(this);
    body_label->setAlignment(Qt::AlignCenter);
    body_label->setWordWrap(true);
    // A wrapped label in a centring layout would be given its narrowest width.
    body_label->setFixedWidth(text_width_px);
    body_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body_label, 0, Qt::AlignHCenter);
    column->addStretch(2);
}

void MessagePage::show_message(const QString& title, const QString& body) {
    title_label->setText(title);
    body_label->setText(body);
    fit_texts();
}

void MessagePage::fit_texts() {
    // A box layout gives a wrapped label the height of the shape it would like, which may be
    // wider than its fixed width and so a line or a paragraph short: each asks for the height its
    // text needs at its own width, and the window is never made smaller than that. A label with
    // no text has no such height (-1), and needs none.
    for (QLabel* label : {title_label, body_label})
        label->setMinimumHeight(std::max(0, label->heightForWidth(text_width_px)));
}

void MessagePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Another font (a new scale, a desktop setting) wraps the texts anew.
    if (event->type() == QEvent::FontChange)
        fit_texts();
}

QString MessagePage::title() const {
    return title_label->text();
}

QString MessagePage::body() const {
    return body_label->text();
}

} // namespace halvoro::progress
