// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/queries.h"

#include <QWidget>

#include <array>

class QAreaSeries;
class QChartView;
class QLabel;
class QLineSeries;
class QStackedLayout;
class QValueAxis;

namespace halvoro::progress {

// The chosen sessions' signed hold errors, short presses above and long presses below, on one
// scale: bars of presses per bin, the tolerance band of their levels around the threshold, and
// a line at the threshold itself. Short presses piled right of the line are held too long; long
// presses left of it are let go too early.
class ErrorCharts : public QWidget {
public:
    ErrorCharts(const Formatter& format, QWidget* parent);

    // A sentence instead of the charts: nothing chosen, no presses, a read under way.
    void show_hint(const QString& text);
    void show_histogram(const ErrorHistogram& histogram);

    // What the player sees, for tests: the hint, or each label's line and chart.
    QString hint() const;
    QString summary(Label label) const;
    QChartView* chart_view(Label label) const;
    // The bars' outline: (x, presses) at both edges of every bin.
    QList<QPointF> outline(Label label) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct LabelChart {
        QLabel* summary = nullptr;
        QChartView* view = nullptr;
        QLineSeries* outline = nullptr;
        QAreaSeries* bars = nullptr;
        QAreaSeries* outer_band = nullptr; // the widest tolerance
        QAreaSeries* inner_band = nullptr; // the narrowest, when the levels differ
        QLineSeries* threshold = nullptr;
        QValueAxis* x_axis = nullptr;
        QValueAxis* y_axis = nullptr;
    };

    void build_chart(Label label, QWidget* page);
    void draw_pending();
    void draw(LabelChart& chart, const ErrorHistogram& histogram, const LabelErrors& errors,
              const QString& summary);

    const Formatter& format;
    QStackedLayout* pages = nullptr;
    QLabel* hint_label = nullptr;
    std::array<LabelChart, label_count> charts{};
    // Drawn once visible: Qt Charts measures its axis labels when a range changes, and a hidden
    // chart measures them too narrow.
    ErrorHistogram pending_histogram;
    bool pending = false;
};

} // namespace halvoro::progress
