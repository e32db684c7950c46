// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/trend_charts.h"

#include "progress/window/chart_kit.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <optional>

namespace halvoro::progress {

namespace {

constexpr int line_width_px = 2;
constexpr int marker_size_px = 5;
// Markers on every point while they stay apart; past this many, the line alone.
constexpr qsizetype most_marked_points = 60;
// A lone point gets half a day either side, so it is not drawn on the chart's edge.
constexpr qint64 lone_point_margin_ms = 12LL * 3600 * 1000;
constexpr int axis_ticks = 5;
constexpr int grid_columns = 2;
constexpr double share_step = 10;
// A screen reader reads out the newest points only; a year of sessions would never end.
constexpr std::size_t described_points = 10;

} // namespace

QString TrendCharts::when(const TrendPoint& point) const {
    if (step() == TrendStep::day)
        return format.locale().toString(point.at.toTimeZone(format.zone()).date(),
                                        QLocale::ShortFormat);
    return format.date_time(point.at.toUTC(), {});
}

TrendCharts::TrendCharts(const Formatter& format, QWidget* parent)
    : QWidget(parent), format(format) {
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(format.texts()[Text::points_label], this);
    chooser = new QComboBox(this);
    chooser->addItem(format.texts()[Text::per_session], int(TrendStep::session));
    chooser->addItem(format.texts()[Text::per_day], int(TrendStep::day));
    chooser->setAccessibleName(format.texts()[Text::points_label]);
    label->setBuddy(chooser);
    row->addWidget(label);
    row->addWidget(chooser);
    row->addStretch(1);
    column->addLayout(row);

    pages = new QStackedLayout;
    none_label = new QLabel(format.texts()[Text::trend_none], this);
    none_label->setAlignment(Qt::AlignCenter);
    pages->addWidget(none_label);
    auto* grid_page = new QWidget(this);
    auto* grid = new QGridLayout(grid_page);
    grid->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(grid_page);
    column->addLayout(pages, 1);

    for (const Figure figure : all_figures) {
        build_chart(figure);
        const int i = int(figure);
        grid->addWidget(charts[std::size_t(i)].view, i / grid_columns, i % grid_columns);
    }

    connect(chooser, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
}

void TrendCharts::build_chart(Figure figure) {
    FigureChart& made = charts[std::size_t(figure)];
    const QString name = format.texts()[figure_title(figure)];
    made.view = make_chart_view(
        format.texts()[Text::chart_name].arg(format.texts()[Text::tab_over_time], name), this);
    QChart* chart = made.view->chart();
    chart->setTitle(name);
    chart->legend()->hide();
    made.line = new QLineSeries(chart);
    made.line->setPen(QPen(palette::short_press, line_width_px));
    made.line->setMarkerSize(marker_size_px);
    made.x_axis = new QDateTimeAxis(chart);
    made.x_axis->setFormat(format.locale().dateFormat(QLocale::ShortFormat));
    made.x_axis->setTickCount(axis_ticks);
    made.y_axis = new QValueAxis(chart);
    made.y_axis->setLabelFormat(QStringLiteral("%d"));
    chart->addSeries(made.line);
    if (figure == Figure::bias) {
        made.zero = new QLineSeries(chart);
        made.zero->setPen(QPen(palette::threshold, 1, Qt::DashLine));
        chart->addSeries(made.zero);
    }
    chart->addAxis(made.x_axis, Qt::AlignBottom);
    chart->addAxis(made.y_axis, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(made.x_axis);
        series->attachAxis(made.y_axis);
    }
}

TrendStep TrendCharts::step() const {
    return TrendStep(chooser->currentData().toInt());
}

void TrendCharts::set_step(TrendStep step) {
    chooser->setCurrentIndex(chooser->findData(int(step)));
}

void TrendCharts::show_sessions(std::span<const SessionSummary> sessions) {
    shown.assign(sessions.begin(), sessions.end());
    redraw();
}

void TrendCharts::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the layout has given the charts their size, or they measure their labels for none.
    if (pending)
        QMetaObject::invokeMethod(
            this, [this] { redraw(); }, Qt::QueuedConnection);
}

void TrendCharts::redraw() {
    pending = !isVisible();
    if (pending)
        return;
    const std::vector<TrendPoint> trend = trend_points(shown, step(), format.zone());
    if (trend.empty()) {
        pages->setCurrentIndex(0);
        return;
    }
    pages->setCurrentIndex(1);
    const qint64 first_ms = trend.front().at.toMSecsSinceEpoch();
    const qint64 last_ms = trend.back().at.toMSecsSinceEpoch();
    const qint64 margin_ms = first_ms == last_ms ? lone_point_margin_ms : 0;
    for (std::size_t f = 0; f < all_figures.size(); ++f) {
        FigureChart& chart = charts[f];
        QList<QPointF> line;
        line.reserve(qsizetype(trend.size()));
        QStringList described;
        const std::size_t first_described =
            trend.size() > described_points ? trend.size() - described_points : 0;
        double low = 0;
        double high = 0;
        for (std::size_t p = 0; p < trend.size(); ++p) {
            const TrendPoint& point = trend[p];
            const auto value = figure_value(Figure(f), point.tally);
            if (!value)
                continue;
            if (line.isEmpty())
                low = high = *value;
            low = std::min(low, *value);
            high = std::max(high, *value);
            line.append({qreal(point.at.toMSecsSinceEpoch()), *value});
            if (p >= first_described)
                described << when(point) + u' ' + format.locale().toString(std::llround(*value));
        }
        chart.line->replace(line);
        chart.line->setPointsVisible(line.size() <= most_marked_points);
        chart.x_axis->setRange(QDateTime::fromMSecsSinceEpoch(first_ms - margin_ms),
                               QDateTime::fromMSecsSinceEpoch(last_ms + margin_ms));
        if (Figure(f) == Figure::share_right) {
            // Up to all, from the lowest share's ten below: a player near 90 % sees the change.
            const double floor_ten = std::floor(low / share_step) * share_step;
            const double from = std::max(0.0, floor_ten);
            chart.y_axis->setRange(from, percent_axis_max);
            // A tick every ten percent.
            chart.y_axis->setTickCount(int((percent_axis_max - from) / share_step) + 1);
        } else {
            // The bias chart always shows its zero: early and late read against it.
            if (Figure(f) == Figure::bias) {
                low = std::min(low, 0.0);
                high = std::max(high, 0.0);
            }
            chart.y_axis->setRange(low, high > low ? high : low + 1);
            chart.y_axis->applyNiceNumbers();
        }
        if (chart.zero) {
            chart.zero->replace(
                {{qreal(first_ms - margin_ms), 0}, {qreal(last_ms + margin_ms), 0}});
        }
        set_chart_summary(chart.view, format.texts()[Text::chart_name].arg(
                                          chart.view->chart()->title(),
                                          described.join(format.texts()[Text::item_break])));
    }
}

QList<QPointF> TrendCharts::points(Figure figure) const {
    return charts[std::size_t(figure)].line->points();
}

QChartView* TrendCharts::chart_view(Figure figure) const {
    return charts[std::size_t(figure)].view;
}

} // namespace halvoro::progress
