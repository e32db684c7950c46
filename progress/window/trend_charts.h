// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/goals.h"
#include "progress/core/rollups.h"
#include "progress/window/chart_kit.h"
#include "progress/window/chart_page.h"

#include <array>
#include <span>

class QCategoryAxis;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QStackedLayout;
class QValueAxis;

namespace halvoro::progress {

// The figures over time, one point per session or per day as the player chooses: the share
// judged right, the mean hold - threshold, its spread and the mean reaction time, side by side,
// each with a line for short presses and one for long presses, and beside each the 7-day rolling
// mean. The share and the spread mark each kind's personal best session and draw the chosen
// player's goal for it as a level line.
class TrendCharts : public ChartPage {
public:
    TrendCharts(const Formatter& format, QWidget* parent);

    // Draws the points of these sessions (the whole record) in the chosen step, with the goals of
    // the player they belong to (none for several players').
    void show_sessions(std::span<const SessionSummary> sessions, const PlayerGoals& goals = {});

    TrendStep step() const;
    void set_step(TrendStep step);
    QComboBox* step_chooser() const { return chooser; }

protected:
    void draw() override;

private:
    struct FigureChart {
        QChartView* view = nullptr;
        std::array<QLineSeries*, label_count> lines{};
        std::array<QLineSeries*, label_count> rolling{};
        // The share's and the spread's alone.
        std::array<QScatterSeries*, label_count> bests{};
        std::array<QLineSeries*, label_count> goals{};
        QLineSeries* zero = nullptr; // the mean's threshold line
        QCategoryAxis* x_axis = nullptr;
        QValueAxis* y_axis = nullptr;
    };

    void build_chart(Figure figure);
    QString when(const TrendPoint& point) const;

    const Formatter& format;
    QComboBox* chooser = nullptr;
    QStackedLayout* pages = nullptr;
    QLabel* none_label = nullptr;
    std::array<FigureChart, all_figures.size()> charts{};
    std::vector<SessionSummary> shown;
    PlayerGoals shown_goals{};
};

} // namespace halvoro::progress
