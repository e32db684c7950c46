// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/language.h"
#include "progress/window/device_chart.h"
#include "progress/window/error_charts.h"
#include "progress/window/pointer_charts.h"
#include "progress/window/progress_window.h"
#include "progress/window/trend_charts.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QPointF>
#include <QString>

#include <utility>

#include <memory>

namespace halvoro::progress::testing {

// How long a test waits for the window's reader at most.
inline constexpr int window_wait_ms = 30000;

// A window on the record at `path`, shown, once it shows the record: its list, its figures and
// its first charts, which come in any order; only its page when there is no record to show.
// Null when the reader never answered.
std::unique_ptr<ProgressWindow> open_window(const QString& path,
                                            Language language = Language::english);
// The same for a window made elsewhere (on a server, say): `window` shown, once it shows what
// it read; null when the reader never answered.
std::unique_ptr<ProgressWindow> shown_once_read(std::unique_ptr<ProgressWindow> window);

// The text of a cell of the session list, as the list shows it (sorted).
QString cell(const ProgressWindow& window, int row, int column);

QByteArray read_all(const QString& path);

// What a chart draws, read from its Qt Charts objects as they stand.

// The points of the chart's series of this name; the upper line of an area.
QList<QPointF> series_points(const QChart& chart, const QString& name);
// The names of the chart's series.
QStringList series_names(const QChart& chart);
// Each bar's name (its set's) and value, in the order drawn.
QList<std::pair<QString, qreal>> bars(const QChart& chart);
// The labels an axis shows, in order; the labels of ticks it computes itself are worked out
// from its range and tick settings.
QStringList axis_labels(const QAbstractAxis& axis);
// The range an axis spans, as values along it.
std::pair<qreal, qreal> axis_range(const QAbstractAxis& axis);
QAbstractAxis* chart_axis(const QChart& chart, Qt::Orientation orientation);

// The line in the window's status bar.
QString status_text(const ProgressWindow& window);

// What a page of charts shows, found among its widgets as a person finds it there.

// A page's chart for a label or a figure: each page makes its charts in that order.
QChartView* chart_view(const ErrorCharts& charts, Label label);
QChartView* chart_view(const TrendCharts& charts, Figure figure);
QChartView* chart_view(const PointerCharts& charts, Figure figure);
QChartView* chart_view(const DeviceChart& chart);
// The sentence shown instead of the hold-error charts; empty while the charts are shown.
QString hint(const ErrorCharts& charts);
// The line above a label's hold-error chart.
QString summary(const ErrorCharts& charts, Label label);
// The text lines under the device chart.
QString summary(const DeviceChart& chart);
// The device chart's lines, one per device: their names, and the points of one (x: milliseconds
// since 1970 UTC, y: bits/s); none past the last line.
QStringList line_names(const DeviceChart& chart);
QList<QPointF> line_points(const DeviceChart& chart, int line);

} // namespace halvoro::progress::testing
