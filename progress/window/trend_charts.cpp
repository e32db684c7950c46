// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/trend_charts.h"

#include "progress/core/history.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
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
// Points further apart get this share of their span either side, so the first and the last are
// drawn whole rather than cut in half by the edge.
constexpr double time_margin_share = 0.04;
constexpr int rolling_width_px = 1;
constexpr int goal_width_px = 2;
constexpr qreal best_marker_px = 15;
constexpr int grid_columns = 2;
constexpr int key_gap_px = 16;
// The share's axis spans at least this much below all, even when every share is 100 %.
constexpr double least_share_span = 10;
// A screen reader reads out the newest points only; a year of sessions would never end.
constexpr std::size_t described_points = 10;

// The charts that mark bests and draw goals: the figures a goal names.
bool has_goal(Figure figure) {
    return figure == Figure::share_right || figure == Figure::spread;
}

// A goal's figure as its chart plots it.
std::optional<double> goal_value(Figure figure, const Goal& goal) {
    if (figure == Figure::share_right && goal.share_right_percent)
        return double(*goal.share_right_percent);
    if (figure == Figure::spread && goal.spread_ms)
        return double(*goal.spread_ms);
    return std::nullopt;
}

// The scale with at most most_axis_ticks labels, the room past the outermost points counted:
// a goal far from the points widens the range, and Qt Charts cuts labels that crowd to "...".
ValueScale fitting_scale(double bottom, double top) {
    for (int ticks = most_axis_ticks; ticks > 1; --ticks) {
        const ValueScale scale = value_scale(bottom, top, ticks);
        const double labels =
            std::floor(scale.max / scale.step) - std::ceil(scale.min / scale.step) + 1;
        if (labels <= most_axis_ticks)
            return scale;
    }
    return value_scale(bottom, top, 1);
}

// Drawn without a legend entry: the key above the charts tells the lines' styles once, and the
// legends keep room for the kinds' names.
void leave_out_of_legend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

} // namespace

QString TrendCharts::when(const TrendPoint& point) const {
    if (step() == TrendStep::day)
        return format.locale().toString(point.at.toTimeZone(format.zone()).date(),
                                        QLocale::ShortFormat);
    return format.date_time(point.at.toUTC(), {});
}

TrendCharts::TrendCharts(const Formatter& format, QWidget* parent)
    : ChartPage(parent), format(format) {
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
    row->addSpacing(key_gap_px);
    auto* key = new QLabel(format.texts()[Text::trend_key], this);
    key->setTextFormat(Qt::PlainText);
    key->setWordWrap(true);
    row->addWidget(key, 1);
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

    connect(chooser, &QComboBox::currentIndexChanged, this, [this] { request_draw(); });
}

void TrendCharts::build_chart(Figure figure) {
    FigureChart& made = charts[std::size_t(figure)];
    const QString name = format.texts()[figure_title(figure)];
    made.view = make_chart_view(
        format.texts()[Text::chart_name].arg(format.texts()[Text::tab_over_time], name), this);
    QChart* chart = made.view->chart();
    chart->setTitle(name);
    for (const Label label : all_labels) {
        auto* line = new QLineSeries(chart);
        line->setName(format.label(label));
        line->setPen(QPen(label_colour(label), line_width_px));
        line->setMarkerSize(marker_size_px);
        chart->addSeries(line);
        made.lines[index_of(label)] = line;
    }
    for (const Label label : all_labels) {
        auto* rolling = new QLineSeries(chart);
        rolling->setName(format.texts()[Text::trend_rolling]);
        rolling->setPen(QPen(label_colour(label), rolling_width_px, Qt::DashLine));
        chart->addSeries(rolling);
        leave_out_of_legend(chart, rolling);
        made.rolling[index_of(label)] = rolling;
    }
    if (has_goal(figure)) {
        for (const Label label : all_labels) {
            auto* best = new QScatterSeries(chart);
            best->setName(format.texts()[Text::trend_best]);
            best->setMarkerShape(QScatterSeries::MarkerShapeStar);
            best->setMarkerSize(best_marker_px);
            best->setColor(label_colour(label));
            best->setBorderColor(palette::threshold);
            chart->addSeries(best);
            leave_out_of_legend(chart, best);
            made.bests[index_of(label)] = best;
            auto* goal = new QLineSeries(chart);
            goal->setName(format.texts()[Text::trend_goal]);
            goal->setPen(QPen(label_colour(label), goal_width_px, Qt::DotLine));
            chart->addSeries(goal);
            leave_out_of_legend(chart, goal);
            made.goals[index_of(label)] = goal;
        }
    }
    made.x_axis = new QCategoryAxis(chart);
    made.y_axis = new QValueAxis(chart);
    if (figure == Figure::mean_error) {
        made.zero = new QLineSeries(chart);
        made.zero->setName(format.texts()[Text::threshold_line]);
        made.zero->setPen(QPen(palette::threshold, 1, Qt::DashLine));
        chart->addSeries(made.zero);
    }
    chart->addAxis(made.x_axis, Qt::AlignBottom);
    chart->addAxis(made.y_axis, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(made.x_axis);
        series->attachAxis(made.y_axis);
    }
    // The threshold line needs no entry: the chart's title says what zero is.
    if (made.zero) {
        for (QLegendMarker* marker : chart->legend()->markers(made.zero))
            marker->setVisible(false);
    }
}

TrendStep TrendCharts::step() const {
    return TrendStep(chooser->currentData().toInt());
}

void TrendCharts::set_step(TrendStep step) {
    chooser->setCurrentIndex(chooser->findData(int(step)));
}

void TrendCharts::show_sessions(std::span<const SessionSummary> sessions,
                                const PlayerGoals& goals) {
    shown.assign(sessions.begin(), sessions.end());
    shown_goals = goals;
    request_draw();
}

void TrendCharts::draw() {
    const std::vector<TrendPoint> trend = trend_points(shown, step(), format.zone());
    if (trend.empty()) {
        pages->setCurrentIndex(0);
        return;
    }
    pages->setCurrentIndex(1);
    std::vector<SessionTallies> tallies;
    tallies.reserve(shown.size());
    for (const SessionSummary& session : shown)
        tallies.push_back({session.started, session.by_label});
    const std::vector<PracticeDay> days = practice_days(tallies, format.zone());
    const PersonalBests bests = find_bests(tallies);
    const auto day_ms = [this](const QDate& day) {
        return QDateTime(day, QTime(0, 0), format.zone()).toMSecsSinceEpoch();
    };
    qint64 first_ms = trend.front().at.toMSecsSinceEpoch();
    qint64 last_ms = trend.back().at.toMSecsSinceEpoch();
    if (!days.empty()) {
        first_ms = std::min(first_ms, day_ms(days.front().day));
        last_ms = std::max(last_ms, day_ms(days.back().day));
    }
    // A best is drawn at its session's start, which a day's point may not reach.
    for (const auto& kind_bests : {bests.share, bests.spread}) {
        for (const auto& index : kind_bests) {
            if (!index)
                continue;
            first_ms = std::min(first_ms, shown[*index].started.toMSecsSinceEpoch());
            last_ms = std::max(last_ms, shown[*index].started.toMSecsSinceEpoch());
        }
    }
    const qint64 margin_ms = first_ms == last_ms
                                 ? lone_point_margin_ms
                                 : std::llround(double(last_ms - first_ms) * time_margin_share);
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(first_ms - margin_ms, Qt::UTC);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(last_ms + margin_ms, Qt::UTC);
    const std::size_t first_described =
        trend.size() > described_points ? trend.size() - described_points : 0;
    for (const Figure figure : all_figures) {
        FigureChart& chart = charts[std::size_t(figure)];
        std::optional<double> low;
        std::optional<double> high;
        QStringList described;
        for (const Label label : all_labels) {
            QList<QPointF> line;
            line.reserve(qsizetype(trend.size()));
            QStringList label_described;
            for (std::size_t p = 0; p < trend.size(); ++p) {
                const TrendPoint& point = trend[p];
                const auto value = figure_value(figure, point.by_label[index_of(label)]);
                if (!value)
                    continue;
                low = std::min(low.value_or(*value), *value);
                high = std::max(high.value_or(*value), *value);
                line.append({qreal(point.at.toMSecsSinceEpoch()), *value});
                if (p >= first_described) {
                    label_described
                        << when(point) + u' ' + format.locale().toString(std::llround(*value));
                }
            }
            QLineSeries* series = chart.lines[index_of(label)];
            series->replace(line);
            series->setPointsVisible(line.size() <= most_marked_points);

            QList<QPointF> rolling;
            rolling.reserve(qsizetype(days.size()));
            for (const PracticeDay& day : days) {
                const auto value = figure_value(figure, day.week_tallies[index_of(label)]);
                if (!value)
                    continue;
                low = std::min(low.value_or(*value), *value);
                high = std::max(high.value_or(*value), *value);
                rolling.append({qreal(day_ms(day.day)), *value});
            }
            chart.rolling[index_of(label)]->replace(rolling);

            if (has_goal(figure)) {
                const auto& best = figure == Figure::share_right ? bests.share : bests.spread;
                QList<QPointF> best_point;
                if (const auto index = best[index_of(label)]) {
                    const SessionSummary& session = shown[*index];
                    if (const auto value = figure_value(figure, session.by_label[index_of(label)]))
                        best_point.append({qreal(session.started.toMSecsSinceEpoch()), *value});
                }
                chart.bests[index_of(label)]->replace(best_point);
                QList<QPointF> goal_line;
                if (const auto value = goal_value(figure, shown_goals[index_of(label)])) {
                    low = std::min(low.value_or(*value), *value);
                    high = std::max(high.value_or(*value), *value);
                    goal_line = {{qreal(from.toMSecsSinceEpoch()), *value},
                                 {qreal(to.toMSecsSinceEpoch()), *value}};
                    label_described << format.texts()[Text::trend_goal] + u' ' +
                                           format.locale().toString(std::llround(*value));
                }
                chart.goals[index_of(label)]->replace(goal_line);
            }
            if (!label_described.isEmpty()) {
                described << format.texts()[Text::chart_name].arg(
                    format.label(label), label_described.join(format.texts()[Text::item_break]));
            }
        }
        set_time_scale(chart.x_axis, from, to, format);
        double bottom = low.value_or(0);
        double top = high.value_or(0);
        if (figure == Figure::share_right) {
            // Up to all: a player near 90 % sees the change, and one at 100 % sees the top.
            top = percent_axis_max;
            bottom = std::min(bottom, percent_axis_max - least_share_span);
        } else if (figure == Figure::mean_error) {
            // Always with its zero, the threshold: early and late read against it.
            bottom = std::min(bottom, 0.0);
            top = std::max(top, 0.0);
            chart.zero->replace(
                {{qreal(from.toMSecsSinceEpoch()), 0}, {qreal(to.toMSecsSinceEpoch()), 0}});
        }
        set_value_scale(chart.y_axis, fitting_scale(bottom, top));
        set_chart_summary_and_tip(chart.view,
                                  format.texts()[Text::chart_name].arg(
                                      chart.view->chart()->title(),
                                      described.join(format.texts()[Text::sentence_break])));
    }
}

} // namespace halvoro::progress
