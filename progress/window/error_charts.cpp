// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/error_charts.h"

#include "progress/core/round_steps.h"
#include "progress/window/chart_kit.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QHelpEvent>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace halvoro::progress {

namespace {

constexpr int threshold_width_px = 2;
constexpr int outline_width_px = 1;
constexpr int bars_alpha = 170;
constexpr int hint_margin_px = 24;
// The count axis reaches at least this far. Its two-digit labels also leave Qt Charts room for
// the axis title: with one-digit labels it cuts a Chinese title down to "...".
constexpr double least_top_presses = 10;
// At most this many ticks across the errors' span.
constexpr qint64 most_error_ticks = 8;

qint64 tick_step_ms(qint64 span_ms) {
    return least_round_step([&](qint64 step) { return span_ms / step <= most_error_ticks; });
}

// The area from `from` to `to` along the errors, the chart's whole height.
void set_area(QAreaSeries* area, qreal from, qreal to, qreal top) {
    area->upperSeries()->replace({{from, top}, {to, top}});
    area->lowerSeries()->replace({{from, 0}, {to, 0}});
}

} // namespace

ErrorCharts::ErrorCharts(const Formatter& format, QWidget* parent)
    : ChartPage(parent), format(format) {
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
    made.view->viewport()->installEventFilter(this);
    QChart* chart = made.view->chart();
    // Beside the bars, which need the height more than the width.
    chart->legend()->setAlignment(Qt::AlignRight);

    made.right_side = new QAreaSeries(new QLineSeries(chart), new QLineSeries(chart));
    made.right_side->setName(format.texts()[label == Label::short_press ? Text::right_side_short
                                                                        : Text::right_side_long]);
    QColor right = palette::right;
    right.setAlpha(palette::right_side_alpha);
    made.right_side->setBrush(right);
    made.right_side->setPen(Qt::NoPen);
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
         {static_cast<QAbstractSeries*>(made.right_side), static_cast<QAbstractSeries*>(made.bars),
          static_cast<QAbstractSeries*>(made.threshold)})
        chart->addSeries(series);

    made.x_axis = new QValueAxis(chart);
    made.x_axis->setTitleText(format.texts()[Text::error_axis]);
    made.x_axis->setLabelFormat(QStringLiteral("%d"));
    // Ticks on round numbers from the threshold out, wherever the bins begin.
    made.x_axis->setTickType(QValueAxis::TicksDynamic);
    made.x_axis->setTickAnchor(0);
    made.y_axis = new QValueAxis(chart);
    made.y_axis->setTitleText(format.texts()[Text::count_axis]);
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

void ErrorCharts::show_histogram(const ErrorHistogram& shown) {
    histogram = shown;
    pages->setCurrentIndex(1);
    request_draw();
}

void ErrorCharts::draw() {
    for (const Label label : all_labels)
        draw(label);
}

void ErrorCharts::draw(Label label) {
    LabelChart& chart = charts[index_of(label)];
    const LabelErrors& errors = histogram.labels[index_of(label)];
    const Tally& tally = histogram.tallies[index_of(label)];
    const QString summary = format.texts()[Text::label_summary].arg(
        format.label(label), format.count(tally.presses), format.share(tally.share_right()),
        format.signed_ms(tally.mean_error_ms()), format.ms(tally.error_deviation_ms()));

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

    ValueScale counts = value_scale(0, std::max(double(most), least_top_presses), most_axis_ticks);
    counts.min = 0; // the bars stand on it
    set_value_scale(chart.y_axis, counts);
    chart.x_axis->setRange(low, high);
    chart.x_axis->setTickInterval(qreal(tick_step_ms(histogram.bin_count * histogram.bin_ms)));
    const qreal top = chart.y_axis->max();
    chart.threshold->replace({{0, 0}, {0, top}});
    // A short press is right below the threshold, a long one from it up.
    if (label == Label::short_press)
        set_area(chart.right_side, std::min(low, qreal(0)), 0, top);
    else
        set_area(chart.right_side, 0, std::max(high, qreal(0)), top);

    chart.summary->setText(summary);
    QStringList described{summary};
    if (errors.presses > 0) {
        // The tolerance the game showed, for the record: it is not what judged the presses.
        described << (errors.min_tolerance_ms != errors.max_tolerance_ms
                          ? format.texts()[Text::tolerance_range].arg(
                                format.ms(double(errors.min_tolerance_ms)),
                                format.ms(double(errors.max_tolerance_ms)))
                          : format.texts()[Text::tolerance_band].arg(
                                format.ms(double(errors.max_tolerance_ms))))
                  << filled_bins.join(format.texts()[Text::item_break]);
    }
    set_chart_summary(chart.view, described.join(format.texts()[Text::sentence_break]));
}

QString ErrorCharts::bin_tip(Label label, const QPoint& position) const {
    const LabelChart& chart = charts[index_of(label)];
    if (histogram.bin_count == 0 || pages->currentIndex() != 1)
        return {};
    QChart* drawn = chart.view->chart();
    const QPointF in_chart = drawn->mapFromScene(chart.view->mapToScene(position));
    if (!drawn->plotArea().contains(in_chart))
        return {};
    const qreal error_ms = drawn->mapToValue(in_chart, chart.bars).x();
    const qint64 bin =
        qint64(std::floor((error_ms - qreal(histogram.low_ms)) / qreal(histogram.bin_ms)));
    if (bin < 0 || bin >= histogram.bin_count)
        return {};
    const LabelErrors& errors = histogram.labels[index_of(label)];
    const qint64 left = histogram.low_ms + bin * histogram.bin_ms;
    return format.texts()[Text::bin_range].arg(
        format.locale().toString(left), format.locale().toString(left + histogram.bin_ms),
        format.count(std::size_t(bin) < errors.counts.size() ? errors.counts[std::size_t(bin)]
                                                             : 0));
}

bool ErrorCharts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return ChartPage::eventFilter(watched, event);
    for (const Label label : all_labels) {
        const LabelChart& chart = charts[index_of(label)];
        if (watched != chart.view->viewport())
            continue;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = bin_tip(label, help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, chart.view->viewport());
        return true;
    }
    return ChartPage::eventFilter(watched, event);
}

} // namespace halvoro::progress
