// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/pointer_presses.h"
#include "progress/core/queries.h"
#include "progress/core/report_texts.h"
#include "progress/window/chart_page.h"

#include <QWidget>

#include <array>
#include <span>
#include <vector>

class QCategoryAxis;
class QChartView;
class QLabel;
class QLineSeries;
class QStackedLayout;
class QValueAxis;

namespace halvoro::progress {

// One pointer's press map, drawn as the report draws it, square in whatever room it gets.
class PressMapView : public QWidget {
public:
    explicit PressMapView(QWidget* parent);
    void show_map(const PressMap& map);
    const PressMap& map() const { return shown; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PressMap shown;
};

// Where the chosen sessions' presses land, and how far they moved while held: a press map per
// pointer that made presses in them (offsets from the circle's centre in radii, a density where
// they are many, the mean marked), the movement while held as figures for each kind, and each
// session's mean movement over its long presses as a chart, where drifting matters.
class PressMapPage : public ChartPage {
public:
    PressMapPage(const Formatter& format, QWidget* parent);

    // A sentence instead of the maps: nothing chosen, no presses, a read under way.
    void show_hint(const QString& text);
    // The figures of the chosen sessions; `sessions` gives their starts (any order).
    void show_figures(const HoldFigures& figures, std::span<const SessionSummary> sessions);

    const HoldFigures& figures() const { return shown; }
    QString caption(Pointer pointer) const;
    QString stray_text() const;
    bool maps_shown() const;
    QChartView* stray_chart() const { return chart_view; }
    const PressMapView* map_view(Pointer pointer) const { return maps[index_of(pointer)]; }

protected:
    void draw() override;

private:
    const Formatter& format;
    const ReportTexts& words;
    QStackedLayout* pages = nullptr;
    QLabel* hint_label = nullptr;
    std::array<PressMapView*, pointer_count> maps{};
    std::array<QLabel*, pointer_count> captions{};
    std::array<QWidget*, pointer_count> columns{};
    QLabel* stray_label = nullptr;
    QLabel* chart_heading = nullptr;
    QChartView* chart_view = nullptr;
    QLineSeries* stray_line = nullptr;
    QCategoryAxis* x_axis = nullptr;
    QValueAxis* y_axis = nullptr;
    HoldFigures shown;
    std::vector<std::pair<QDateTime, double>> session_points; // oldest first
};

} // namespace halvoro::progress
