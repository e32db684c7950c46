// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/pointer_charts.h"

#include "progress/window/chart_kit.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLabel>
#include <QLegend>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <optional>

namespace halvoro::progress {

namespace {

constexpr int grid_columns = 2;
// Of the group's width, shared by the pointers' bars.
constexpr qreal bar_width = 0.6;

} // namespace

PointerCharts::PointerCharts(const Formatter& format, QWidget* parent)
    : QWidget(parent), format(format) {
    auto* column = new QVBoxLayout(this);
    scope = new QLabel(format.texts()[Text::pointers_hint], this);
    column->addWidget(scope);
    auto* grid = new QGridLayout;
    column->addLayout(grid, 1);
    for (const Figure figure : all_figures) {
        build_chart(figure);
        const int i = int(figure);
        grid->addWidget(charts[std::size_t(i)].view, i / grid_columns, i % grid_columns);
    }
}

void PointerCharts::build_chart(Figure figure) {
    FigureChart& made = charts[std::size_t(figure)];
    const QString name = format.texts()[figure_title(figure)];
    made.view = make_chart_view(
        format.texts()[Text::chart_name].arg(format.texts()[Text::tab_pointers], name), this);
    QChart* chart = made.view->chart();
    chart->setTitle(name);
    made.bars = new QBarSeries(chart);
    made.bars->setLabelsVisible(true);
    made.bars->setBarWidth(bar_width);
    made.bars->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    chart->addSeries(made.bars);
    // One group of bars: the pointers stand side by side within it, named by the legend.
    auto* x_axis = new QBarCategoryAxis(chart);
    x_axis->append(QStringLiteral(" "));
    x_axis->setGridLineVisible(false);
    made.y_axis = new QValueAxis(chart);
    made.y_axis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(x_axis, Qt::AlignBottom);
    chart->addAxis(made.y_axis, Qt::AlignLeft);
    made.bars->attachAxis(x_axis);
    made.bars->attachAxis(made.y_axis);
}

void PointerCharts::show_tallies(const std::array<Tally, pointer_count>& tallies) {
    pending_tallies = tallies;
    pending = true;
    if (isVisible())
        draw_pending();
}

void PointerCharts::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the layout has given the charts their size, or they measure their labels for none.
    if (pending)
        QMetaObject::invokeMethod(
            this, [this] { draw_pending(); }, Qt::QueuedConnection);
}

void PointerCharts::draw_pending() {
    if (!pending)
        return;
    pending = false;
    const std::array<Tally, pointer_count>& tallies = pending_tallies;
    for (std::size_t f = 0; f < all_figures.size(); ++f) {
        FigureChart& chart = charts[f];
        chart.bars->clear();
        chart.shown.clear();
        QStringList described;
        double low = 0;
        double high = 0;
        for (const Pointer pointer : all_pointers) {
            const auto value = figure_value(Figure(f), tallies[index_of(pointer)]);
            if (!value)
                continue; // no presses with it: no bar, rather than a bar of zero
            const double shown = double(std::llround(*value));
            auto* set = new QBarSet(format.pointer(pointer));
            set->setColor(pointer_colour(pointer));
            set->setLabelColor(Qt::white);
            set->append(shown);
            chart.bars->append(set);
            chart.shown.append(pointer);
            low = std::min(low, shown);
            high = std::max(high, shown);
            described << format.pointer(pointer) + u' ' + format.locale().toString(qint64(shown));
        }
        if (Figure(f) == Figure::share_right) {
            chart.y_axis->setRange(0, percent_axis_max);
        } else {
            chart.y_axis->setRange(low, high > low ? high : low + 1);
            chart.y_axis->applyNiceNumbers();
        }
        set_chart_summary(chart.view, format.texts()[Text::chart_name].arg(
                                          chart.view->chart()->title(),
                                          described.join(format.texts()[Text::item_break])));
    }
}

QList<qreal> PointerCharts::values(Figure figure) const {
    QList<qreal> values;
    for (const QBarSet* set : charts[std::size_t(figure)].bars->barSets())
        values.append(set->at(0));
    return values;
}

QList<Pointer> PointerCharts::pointers(Figure figure) const {
    return charts[std::size_t(figure)].shown;
}

QChartView* PointerCharts::chart_view(Figure figure) const {
    return charts[std::size_t(figure)].view;
}

} // namespace halvoro::progress
