// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/rollups.h"
#include "progress/window/chart_kit.h"

#include <QWidget>

#include <array>
#include <span>

class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QStackedLayout;
class QValueAxis;

namespace halvoro::progress {

// The figures over time, one point per session or per day as the player chooses: the share
// judged right, the bias, the consistency and the mean reaction time, side by side.
class TrendCharts : public QWidget {
public:
    TrendCharts(const Formatter& format, QWidget* parent);

    // Draws the points of these sessions (the whole record) in the chosen step.
    void show_sessions(std::span<const SessionSummary> sessions);

    TrendStep step() const;
    void set_step(TrendStep step);
    QComboBox* step_chooser() const { return chooser; }

    // For tests: each chart's points, x in ms since the epoch.
    QList<QPointF> points(Figure figure) const;
    QChartView* chart_view(Figure figure) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct FigureChart {
        QChartView* view = nullptr;
        QLineSeries* line = nullptr;
        QLineSeries* zero = nullptr; // the bias chart's threshold line
        QDateTimeAxis* x_axis = nullptr;
        QValueAxis* y_axis = nullptr;
    };

    void build_chart(Figure figure);
    void redraw();
    QString when(const TrendPoint& point) const;

    const Formatter& format;
    QComboBox* chooser = nullptr;
    QStackedLayout* pages = nullptr;
    QLabel* none_label = nullptr;
    std::array<FigureChart, all_figures.size()> charts{};
    std::vector<SessionSummary> shown;
    // Drawn once visible, as the hold error charts are.
    bool pending = false;
};

} // namespace halvoro::progress
