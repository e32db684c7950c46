// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/pointer_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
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
    : ChartPage(parent), format(format) {
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    scope = new QLabel(format.texts()[Text::pointers_hint], this);
    auto* label = new QLabel(format.texts()[Text::pointer_kind_label], this);
    chooser = new QComboBox(this);
    for (const Label kind : all_labels)
        chooser->addItem(format.label(kind), int(kind));
    chooser->setAccessibleName(format.texts()[Text::pointer_kind_label]);
    label->setBuddy(chooser);
    row->addWidget(scope);
    row->addStretch(1);
    row->addWidget(label);
    row->addWidget(chooser);
    column->addLayout(row);
    auto* grid = new QGridLayout;
    column->addLayout(grid, 1);
    for (const Figure figure : all_figures) {
        build_chart(figure);
        const int i = int(figure);
        grid->addWidget(charts[std::size_t(i)].view, i / grid_columns, i % grid_columns);
    }
    connect(chooser, &QComboBox::currentIndexChanged, this, [this] { request_draw(); });
}

void PointerCharts::build_chart(Figure figure) {
    FigureChart& made = charts[std::size_t(figure)];
    const QString name = format.texts()[figure_title(figure)];
    made.view = make_chart_view(
        format.texts()[Text::chart_name].arg(format.texts()[Text::tab_pointers], name), this);
    QChart* chart = made.view->chart();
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
    chart->addAxis(x_axis, Qt::AlignBottom);
    chart->addAxis(made.y_axis, Qt::AlignLeft);
    made.bars->attachAxis(x_axis);
    made.bars->attachAxis(made.y_axis);
}

Label PointerCharts::kind() const {
    return Label(chooser->currentData().toInt());
}

void PointerCharts::set_kind(Label kind) {
    chooser->setCurrentIndex(chooser->findData(int(kind)));
}

void PointerCharts::show_tallies(const std::array<LabelTallies, pointer_count>& chosen) {
    tallies = chosen;
    request_draw();
}

void PointerCharts::draw() {
    const Label shown_kind = kind();
    for (const Figure figure : all_figures) {
        FigureChart& chart = charts[std::size_t(figure)];
        chart.view->chart()->setTitle(format.texts()[Text::chart_name].arg(
            format.label(shown_kind), format.texts()[figure_title(figure)]));
        chart.bars->clear();
        QStringList described;
        double low = 0;
        double high = 0;
        for (const Pointer pointer : all_pointers) {
            const auto value =
                figure_value(figure, tallies[index_of(pointer)][index_of(shown_kind)]);
            if (!value)
                continue; // no such presses with it: no bar, rather than a bar of zero
            const double shown = double(std::llround(*value));
            auto* set = new QBarSet(format.pointer(pointer));
            set->setColor(pointer_colour(pointer));
            set->setLabelColor(Qt::white);
            set->append(shown);
            chart.bars->append(set);
            low = std::min(low, shown);
            high = std::max(high, shown);
            described << format.pointer(pointer) + u' ' + format.locale().toString(qint64(shown));
        }
        if (figure == Figure::share_right)
            high = percent_axis_max;
        ValueScale scale = value_scale(low, high, most_axis_ticks);
        if (low == 0)
            scale.min = 0; // the bars stand on zero: no room needed below it
        set_value_scale(chart.y_axis, scale);
        set_chart_summary_and_tip(
            chart.view,
            format.texts()[Text::chart_name].arg(chart.view->chart()->title(),
                                                 described.join(format.texts()[Text::item_break])));
    }
}

} // namespace halvoro::progress
