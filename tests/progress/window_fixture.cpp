// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fixture.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QDateTimeAxis>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineSeries>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTableView>
#include <QValueAxis>
#include <QXYSeries>

#include <cmath>

namespace halvoro::progress::testing {

std::unique_ptr<ProgressWindow> open_window(const QString& path, Language language) {
    return shown_once_read(std::make_unique<ProgressWindow>(path, language));
}

std::unique_ptr<ProgressWindow> shown_once_read(std::unique_ptr<ProgressWindow> window) {
    QSignalSpy shown(window.get(), &ProgressWindow::record_shown);
    QSignalSpy figures(window.get(), &ProgressWindow::figures_shown);
    QSignalSpy drawn(window.get(), &ProgressWindow::errors_drawn);
    window->show();
    if (!shown.wait(window_wait_ms))
        return nullptr;
    if (window->state() == ProgressWindow::State::record) {
        if (figures.isEmpty() && !figures.wait(window_wait_ms))
            return nullptr;
        if (drawn.isEmpty() && !drawn.wait(window_wait_ms))
            return nullptr;
    }
    return window;
}

QString cell(const ProgressWindow& window, int row, int column) {
    const QAbstractItemModel* model = window.session_view()->model();
    return model->data(model->index(row, column)).toString();
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QPointF> series_points(const QChart& chart, const QString& name) {
    for (QAbstractSeries* series : chart.series()) {
        if (series->name() != name)
            continue;
        if (const auto* area = qobject_cast<QAreaSeries*>(series))
            return area->upperSeries()->points();
        if (const auto* xy = qobject_cast<QXYSeries*>(series))
            return xy->points();
    }
    return {};
}

QStringList series_names(const QChart& chart) {
    QStringList names;
    for (const QAbstractSeries* series : chart.series())
        names << series->name();
    return names;
}

QList<std::pair<QString, qreal>> bars(const QChart& chart) {
    QList<std::pair<QString, qreal>> found;
    for (QAbstractSeries* series : chart.series()) {
        if (const auto* bar_series = qobject_cast<QAbstractBarSeries*>(series)) {
            for (const QBarSet* set : bar_series->barSets()) {
                for (int i = 0; i < set->count(); ++i)
                    found.append({set->label(), set->at(i)});
            }
        }
    }
    return found;
}

namespace {

// Qt Charts' "%d": the value cut to a whole number.
QString whole(qreal value) {
    return QString::number(qint64(value));
}

} // namespace

QStringList axis_labels(const QAbstractAxis& axis) {
    QStringList labels;
    if (auto* categories = qobject_cast<QCategoryAxis*>(const_cast<QAbstractAxis*>(&axis)))
        return categories->categoriesLabels();
    if (const auto* values = qobject_cast<const QValueAxis*>(&axis)) {
        Q_ASSERT(values->labelFormat() == QStringLiteral("%d"));
        if (values->tickType() == QValueAxis::TicksDynamic) {
            const qreal step = values->tickInterval();
            const qreal anchor = values->tickAnchor();
            for (qreal at = anchor + std::ceil((values->min() - anchor) / step) * step;
                 at <= values->max(); at += step)
                labels << whole(at);
        } else {
            const int ticks = values->tickCount();
            for (int i = 0; i < ticks; ++i)
                labels << whole(values->min() + (values->max() - values->min()) * i / (ticks - 1));
        }
        return labels;
    }
    if (const auto* times = qobject_cast<const QDateTimeAxis*>(&axis)) {
        const qint64 from = times->min().toMSecsSinceEpoch();
        const qint64 to = times->max().toMSecsSinceEpoch();
        const int ticks = times->tickCount();
        for (int i = 0; i < ticks; ++i) {
            labels << QDateTime::fromMSecsSinceEpoch(from + (to - from) * i / (ticks - 1))
                          .toString(times->format());
        }
        return labels;
    }
    if (auto* bar_categories = qobject_cast<QBarCategoryAxis*>(const_cast<QAbstractAxis*>(&axis)))
        return bar_categories->categories();
    return labels;
}

std::pair<qreal, qreal> axis_range(const QAbstractAxis& axis) {
    if (const auto* values = qobject_cast<const QValueAxis*>(&axis))
        return {values->min(), values->max()};
    if (const auto* times = qobject_cast<const QDateTimeAxis*>(&axis))
        return {qreal(times->min().toMSecsSinceEpoch()), qreal(times->max().toMSecsSinceEpoch())};
    return {0, 0};
}

QAbstractAxis* chart_axis(const QChart& chart, Qt::Orientation orientation) {
    const auto axes = chart.axes(orientation);
    return axes.isEmpty() ? nullptr : axes.first();
}

namespace {

// The page's charts, in the order it made them.
QList<QChartView*> chart_views(const QWidget& page) {
    return page.findChildren<QChartView*>();
}

// The widget beside `widget` in its parent's layout: `step` places on.
QWidget* layout_neighbour(const QWidget& widget, int step) {
    const QLayout* layout = widget.parentWidget()->layout();
    const int at = layout->indexOf(&widget);
    const QLayoutItem* item = at < 0 ? nullptr : layout->itemAt(at + step);
    return item ? item->widget() : nullptr;
}

QString label_text(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label ? label->text() : QString();
}

QList<QLineSeries*> device_lines(const DeviceChart& chart) {
    QList<QLineSeries*> lines;
    for (QAbstractSeries* series : chart_view(chart)->chart()->series()) {
        // Exactly the lines: the scatter series of each line's markers is an XY series too.
        if (series->type() == QAbstractSeries::SeriesTypeLine)
            lines << static_cast<QLineSeries*>(series);
    }
    return lines;
}

} // namespace

QString status_text(const ProgressWindow& window) {
    const QList<QLabel*> lines = window.statusBar()->findChildren<QLabel*>();
    return lines.isEmpty() ? QString() : lines.constFirst()->text();
}

QChartView* chart_view(const ErrorCharts& charts, Label label) {
    return chart_views(charts).value(int(index_of(label)));
}

QChartView* chart_view(const TrendCharts& charts, Figure figure) {
    return chart_views(charts).value(int(figure));
}

QChartView* chart_view(const PointerCharts& charts, Figure figure) {
    return chart_views(charts).value(int(figure));
}

QChartView* chart_view(const DeviceChart& chart) {
    return chart_views(chart).value(0);
}

QString hint(const ErrorCharts& charts) {
    const auto* pages = qobject_cast<const QStackedLayout*>(charts.layout());
    return pages ? label_text(pages->currentWidget()) : QString();
}

QString summary(const ErrorCharts& charts, Label label) {
    return label_text(layout_neighbour(*chart_view(charts, label), -1));
}

QString summary(const DeviceChart& chart) {
    return label_text(layout_neighbour(*chart_view(chart), 1));
}

QStringList line_names(const DeviceChart& chart) {
    QStringList names;
    for (const QLineSeries* line : device_lines(chart))
        names << line->name();
    return names;
}

QList<QPointF> line_points(const DeviceChart& chart, int line) {
    const QList<QLineSeries*> lines = device_lines(chart);
    return line < lines.size() ? lines.at(line)->points() : QList<QPointF>{};
}

} // namespace halvoro::progress::testing
