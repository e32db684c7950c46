// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/chart_kit.h"

#include <QLegend>

namespace halvoro::progress {

namespace {

constexpr int chart_min_height_px = 180;
constexpr int chart_margin_px = 4;

const QColor touch_colour{0x16, 0xa3, 0x4a};
const QColor pen_colour{0xa8, 0x55, 0xf7};

constexpr double percent_per_share = 100.0;

} // namespace

std::optional<double> figure_value(Figure figure, const Tally& tally) {
    switch (figure) {
    case Figure::share_right:
        if (const auto share = tally.share_right())
            return *share * percent_per_share;
        return std::nullopt;
    case Figure::mean_error:
        return tally.mean_error_ms();
    case Figure::spread:
        return tally.error_deviation_ms();
    case Figure::reaction:
        return tally.mean_reaction_ms();
    }
    return std::nullopt;
}

Text figure_title(Figure figure) {
    switch (figure) {
    case Figure::share_right:
        return Text::trend_share_right;
    case Figure::mean_error:
        return Text::trend_mean;
    case Figure::spread:
        return Text::trend_spread;
    case Figure::reaction:
        return Text::trend_reaction;
    }
    return Text::trend_share_right;
}

QColor label_colour(Label label) {
    return label == Label::short_press ? palette::short_press : palette::long_press;
}

QColor pointer_colour(Pointer pointer) {
    switch (pointer) {
    case Pointer::mouse:
        return palette::short_press;
    case Pointer::touch:
        return touch_colour;
    case Pointer::pen:
        return pen_colour;
    }
    return palette::threshold;
}

QChartView* make_chart_view(const QString& name, QWidget* parent) {
    auto* chart = new QChart;
    chart->setMargins(QMargins(chart_margin_px, chart_margin_px, chart_margin_px, chart_margin_px));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundRoundness(0);
    // Drawn at once: the charts change with every choice, and an animation would only delay
    // what the player asked to see.
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(chart_min_height_px);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setAccessibleName(name);
    return view;
}

void set_chart_summary(QChartView* view, const QString& summary) {
    view->setAccessibleDescription(summary);
}

void set_chart_summary_and_tip(QChartView* view, const QString& summary) {
    set_chart_summary(view, summary);
    view->setToolTip(summary);
}

void set_value_scale(QValueAxis* axis, const ValueScale& scale) {
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    // Qt Charts makes an item for every tick at each change: the range and the step change in
    // the order that never has many ticks between them (a million presses' counts measured in
    // steps of one press's would be half a million).
    if (scale.step >= axis->tickInterval()) {
        axis->setTickInterval(scale.step);
        axis->setRange(scale.min, scale.max);
    } else {
        axis->setRange(scale.min, scale.max);
        axis->setTickInterval(scale.step);
    }
}

void set_time_scale(QCategoryAxis* axis, const QDateTime& from, const QDateTime& to,
                    const Formatter& format) {
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    const TimeTicks ticks = time_ticks(from, to, format.zone(), most_axis_ticks);
    const QLocale& locale = format.locale();
    QDate previous_day;
    for (const QDateTime& at : ticks.at) {
        const QDateTime local = at.toTimeZone(format.zone());
        QString label;
        switch (ticks.unit) {
        case TimeTicks::Unit::month:
            label = locale.toString(local.date(), QStringLiteral("MMM yyyy"));
            break;
        case TimeTicks::Unit::day:
            label = locale.toString(local.date(), QLocale::ShortFormat);
            break;
        case TimeTicks::Unit::hour:
        case TimeTicks::Unit::minute:
            // The date where the day changes, so that 06:00 of two days reads as two times.
            label = local.date() == previous_day ? format.time_of_day(local.time())
                                                 : format.date_time(at.toUTC(), {});
            break;
        }
        previous_day = local.date();
        axis->append(label, qreal(at.toMSecsSinceEpoch()));
    }
    axis->setStartValue(qreal(from.toMSecsSinceEpoch()));
    axis->setRange(qreal(from.toMSecsSinceEpoch()), qreal(to.toMSecsSinceEpoch()));
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
}

} // namespace halvoro::progress
