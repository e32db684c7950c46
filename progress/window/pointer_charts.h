// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/window/chart_kit.h"

#include <QWidget>

#include <array>

class QBarSeries;
class QChartView;
class QLabel;
class QValueAxis;

namespace halvoro::progress {

// The chosen sessions' figures per pointer, side by side: a bar for each of mouse, touch screen
// and pen that made presses, in four charts (share judged right, bias, consistency, reaction).
class PointerCharts : public QWidget {
public:
    PointerCharts(const Formatter& format, QWidget* parent);

    void show_tallies(const std::array<Tally, pointer_count>& tallies);

    // For tests: the bars' values, pointer by pointer, and the pointers with bars.
    QList<qreal> values(Figure figure) const;
    QList<Pointer> pointers(Figure figure) const;
    QChartView* chart_view(Figure figure) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct FigureChart {
        QChartView* view = nullptr;
        QBarSeries* bars = nullptr;
        QValueAxis* y_axis = nullptr;
        QList<Pointer> shown;
    };

    void build_chart(Figure figure);
    void draw_pending();

    const Formatter& format;
    QLabel* scope = nullptr;
    std::array<FigureChart, all_figures.size()> charts{};
    // Drawn once visible, as the hold error charts are.
    std::array<Tally, pointer_count> pending_tallies{};
    bool pending = false;
};

} // namespace halvoro::progress
