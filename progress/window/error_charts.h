// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/queries.h"
#include "progress/window/chart_page.h"

#include <array>

class QAreaSeries;
class QChartView;
class QLabel;
class QLineSeries;
class QStackedLayout;
class QValueAxis;

namespace halvoro::progress {

// The chosen sessions' signed hold errors, short presses above and long presses below, on one
// scale: bars of presses per bin, a line at the threshold, and the side of it that is right for
// the kind shaded: below it for short presses, from it up for long ones. The tolerance the game
// shows plays no part in judging, so it is not drawn.
class ErrorCharts : public ChartPage {
public:
    ErrorCharts(const Formatter& format, QWidget* parent);

    // A sentence instead of the charts: nothing chosen, no presses, a read under way.
    void show_hint(const QString& text);
    void show_histogram(const ErrorHistogram& histogram);

protected:
    void draw() override;
    // The tool tip of a chart: the bin under the pointer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LabelChart {
        QLabel* summary = nullptr;
        QChartView* view = nullptr;
        QLineSeries* outline = nullptr;
        QAreaSeries* bars = nullptr;
        QAreaSeries* right_side = nullptr;
        QLineSeries* threshold = nullptr;
        QValueAxis* x_axis = nullptr;
        QValueAxis* y_axis = nullptr;
    };

    void build_chart(Label label, QWidget* page);
    void draw(Label label);
    // The words for the bin under `position` of the label's chart; empty off the bins.
    QString bin_tip(Label label, const QPoint& position) const;

    const Formatter& format;
    QStackedLayout* pages = nullptr;
    QLabel* hint_label = nullptr;
    std::array<LabelChart, label_count> charts{};
    ErrorHistogram histogram;
};

} // namespace halvoro::progress
