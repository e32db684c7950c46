// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/queries.h"
#include "progress/window/chart_kit.h"
#include "progress/window/chart_page.h"

#include <array>

class QBarSeries;
class QChartView;
class QComboBox;
class QLabel;
class QValueAxis;

namespace halvoro::progress {

// The chosen sessions' figures per pointer, side by side, for one kind of press at a time as
// the player chooses: a bar for each of mouse, touch screen and pen that made such presses, in
// four charts (share judged right, mean hold - threshold, its spread, reaction time).
class PointerCharts : public ChartPage {
public:
    PointerCharts(const Formatter& format, QWidget* parent);

    void show_tallies(const std::array<LabelTallies, pointer_count>& tallies);

    Label kind() const;
    void set_kind(Label kind);
    QComboBox* kind_chooser() const { return chooser; }

protected:
    void draw() override;

private:
    struct FigureChart {
        QChartView* view = nullptr;
        QBarSeries* bars = nullptr;
        QValueAxis* y_axis = nullptr;
    };

    void build_chart(Figure figure);

    const Formatter& format;
    QLabel* scope = nullptr;
    QComboBox* chooser = nullptr;
    std::array<FigureChart, all_figures.size()> charts{};
    std::array<LabelTallies, pointer_count> tallies{};
};

} // namespace halvoro::progress
