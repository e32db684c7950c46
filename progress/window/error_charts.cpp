// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/error_charts.h"

#include "progress/window/chart_kit.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <array>

namespace halvoro::progress {

namespace {

constexpr int threshold_width_px = 2;
constexpr int outline_width_px = 1;
constexpr int bars_alpha = 170;
constexpr int hint_margin_px = 24;
// The count axis reaches at least this far. Its two-digit labels also leave Qt Charts room for
// the axis title: with one-digit labels it cuts a Chinese title down to "...".
constexpr qreal least_top_presses = 10;

// The 1-2-5 step that puts at most this many ticks across the errors' span.
constexpr qint64 most_ticks = 8;
constexpr std::array<qint64, 3> tick_steps{1, 2, 5};
constexpr qint64 tick_decade = 10;

qint64 tick_step_ms(qint64 span_ms) {
    for (qint64 decade = 1;; decade *= tick_decade) {
        for (const qint64 step : tick_steps) {
            if (span_ms / (step * decade) <= most_ticks)
                return step * decade;
        }
    }
}

QAreaSeries* make_band(int alpha, QChart* chart) {
    auto* band = new QAreaSeries(new QLineSeries(chart), new QLineSeries(chart));
    QColor fill = palette::right;
    fill.setAlpha(alpha);
    band->setBrush(fill);
    band->setPen(Qt::NoPen);
    return band;
}

void set_band(QAreaSeries* band, qint64 tolerance_ms, qreal top) {
    const qreal half = qreal(tolerance_ms);
    band->upperSeries()->replace({{-half, top}, {half, top}});
    band->lowerSeries()->replace({{-half, 0}, {half, 0}});
}

} // namespace

ErrorCharts::ErrorCharts(const Formatter& format, QWidget* parent)
    : QWidget(parent), format(format) {
    pages = new QStackedLayout(this);
    hint_label = new QLabel(this);
    hint_label->setAlignment(Qt::AlignCenter);
    hint_label->setWordWrap(true);
    hint_label->setMargin(hint_margin_px);
    pages->addWidget(hint_label);

    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    for (const Label label : all_labels)
        build_chart(label, page);
    pages->addWidget(page);
}

void ErrorCharts::build_chart(Label label, QWidget* page) {
    LabelChart& made = charts[index_of(label)];
    const QString name =
        format.texts()[Text::chart_name].arg(format.texts()[Text::tab_errors], format.label(label));
    made.summary = new QLabel(page);
    made.summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    made.view = make_chart_view(name, page);
    QChart* chart = made.view->chart();
    // Beside the bars, which need the height more than the width.
    chart->legend()->setAlignment(Qt::AlignRight);

    made.outer_band = make_band(palette::band_outer_alpha, chart);
    made.inner_band = make_band(palette::band_inner_alpha, chart);
    made.outline = new QLineSeries(chart);
    made.bars = new QAreaSeries(made.outline);
    made.bars->setName(format.label(label));
    QColor fill = label_colour(label);
    made.bars->setPen(QPen(fill.darker(), outline_width_px));
    fill.setAlpha(bars_alpha);
    made.bars->setBrush(fill);
    made.threshold = new QLineSeries(chart);
    made.threshold->setName(format.texts()[Text::threshold_line]);
    made.threshold->setPen(QPen(palette::threshold, threshold_width_px, Qt::DashLine));
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(made.outer_band),
          static_cast<QAbstractSeries*>(made.inner_band), static_cast<QAbstractSeries*>(made.bars),
          static_cast<QAbstractSeries*>(made.threshold)})
        chart->addSeries(series);
    // One legend entry for the band: the inner one only darkens the middle of it.
    for (QLegendMarker* marker : chart->legend()->markers(made.inner_band))
        marker->setVisible(false);

    made.x_axis = new QValueAxis(chart);
    made.x_axis->setTitleText(format.texts()[Text::error_axis]);
    made.x_axis->setLabelFormat(QStringLiteral("%d"));
    // Ticks on round numbers from the threshold out, wherever the bins begin.
    made.x_axis->setTickType(QValueAxis::TicksDynamic);
    made.x_axis->setTickAnchor(0);
    made.y_axis = new QValueAxis(chart);
    made.y_axis->setTitleText(format.texts()[Text::count_axis]);
    made.y_axis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(made.x_axis, Qt::AlignBottom);
    chart->addAxis(made.y_axis, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(made.x_axis);
        series->attachAxis(made.y_axis);
    }

    auto* column = static_cast<QVBoxLayout*>(page->layout());
    column->addWidget(made.summary);
    column->addWidget(made.view, 1);
}

void ErrorCharts::show_hint(const QString& text) {
    hint_label->setText(text);
    pages->setCurrentIndex(0);
}

void ErrorCharts::show_histogram(const ErrorHistogram& histogram) {
    pending_histogram = histogram;
    pending = true;
    pages->setCurrentIndex(1);
    if (isVisible())
        draw_pending();
}

void ErrorCharts::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the layout has given the charts their size, or they measure their labels for none.
    if (pending)
        QMetaObject::invokeMethod(
            this, [this] { draw_pending(); }, Qt::QueuedConnection);
}

void ErrorCharts::draw_pending() {
    if (!pending)
        return;
    pending = false;
    const ErrorHistogram& histogram = pending_histogram;
    for (const Label label : all_labels) {
        const Tally& tally = histogram.tallies[index_of(label)];
        const QString summary = format.texts()[Text::label_summary].arg(
            format.label(label), format.count(tally.presses), format.share(tally.share_right()),
            format.signed_ms(tally.mean_error_ms()), format.ms(tally.error_deviation_ms()));
        draw(charts[index_of(label)], histogram, histogram.labels[index_of(label)], summary);
    }
}

void ErrorCharts::draw(LabelChart& chart, const ErrorHistogram& histogram,
                       const LabelErrors& errors, const QString& summary) {
    const qreal low = qreal(histogram.low_ms);
    const qreal high = qreal(histogram.low_ms + histogram.bin_count * histogram.bin_ms);
    QList<QPointF> outline;
    outline.reserve(2 * histogram.bin_count + 2);
    outline.append({low, 0});
    qint64 most = 0;
    QStringList filled_bins;
    for (int i = 0; i < histogram.bin_count; ++i) {
        const qint64 count = i < int(errors.counts.size()) ? errors.counts[std::size_t(i)] : 0;
        const qreal left = low + qreal(i) * qreal(histogram.bin_ms);
        outline.append({left, qreal(count)});
        outline.append({left + qreal(histogram.bin_ms), qreal(count)});
        most = std::max(most, count);
        if (count > 0) {
            filled_bins << format.texts()[Text::bin_range].arg(
                format.locale().toString(qint64(left)),
                format.locale().toString(qint64(left) + histogram.bin_ms), format.count(count));
        }
    }
    outline.append({high, 0});
    chart.outline->replace(outline);

    chart.y_axis->setRange(0, std::max(qreal(most), least_top_presses));
    chart.y_axis->applyNiceNumbers();
    chart.x_axis->setRange(low, high);
    chart.x_axis->setTickInterval(qreal(tick_step_ms(histogram.bin_count * histogram.bin_ms)));
    const qreal top = chart.y_axis->max();
    chart.threshold->replace({{0, 0}, {0, top}});

    const bool banded = errors.presses > 0;
    const bool two_bands = banded && errors.min_tolerance_ms != errors.max_tolerance_ms;
    const QString band_name =
        two_bands
            ? format.texts()[Text::tolerance_range].arg(format.ms(double(errors.min_tolerance_ms)),
                                                        format.ms(double(errors.max_tolerance_ms)))
            : format.texts()[Text::tolerance_band].arg(format.ms(double(errors.max_tolerance_ms)));
    chart.outer_band->setName(band_name);
    chart.outer_band->setVisible(banded);
    chart.inner_band->setVisible(two_bands);
    set_band(chart.outer_band, errors.max_tolerance_ms, top);
    set_band(chart.inner_band, errors.min_tolerance_ms, top);
    for (QLegendMarker* marker : chart.view->chart()->legend()->markers(chart.inner_band))
        marker->setVisible(false);

    chart.summary->setText(summary);
    const QString sentence_break = format.texts()[Text::sentence_break];
    set_chart_summary(chart.view, banded ? summary + sentence_break + band_name + sentence_break +
                                               filled_bins.join(format.texts()[Text::item_break])
                                         : summary);
}

QString ErrorCharts::hint() const {
    return pages->currentIndex() == 0 ? hint_label->text() : QString();
}

QString ErrorCharts::summary(Label label) const {
    return charts[index_of(label)].summary->text();
}

QChartView* ErrorCharts::chart_view(Label label) const {
    return charts[index_of(label)].view;
}

QList<QPointF> ErrorCharts::outline(Label label) const {
    return charts[index_of(label)].outline->points();
}

} // namespace halvoro::progress
