// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/press_map_page.h"

#include "progress/report/press_map_drawing.h"
#include "progress/window/chart_kit.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace halvoro::progress {

namespace {

// Shows the presses of the chosen sessions on a page that swaps between a hint sentence and a set
// of maps with a movement chart below. show_figures keeps a copy of the figures, joins session
// means to start times, then either falls back to the hint or fills the maps, captions and text
// line and requests a draw. The chart gets its points in draw(), which reads the kept list, so
// that list has to be complete and sorted before the request. The map widget holds its own copy of
// a map and paints it when Qt asks.
constexpr int map_least_px = 120;
constexpr int map_hint_px = 220;
constexpr int map_margin_px = 2;
constexpr int line_width_px = 2;
// Up to 60 sessions the line marks its points; from 61 on it is a bare line.
constexpr qsizetype most_marked_points = 60;
// Half a day on either side when the sessions span no time, so the axis covers 24 hours instead of
// having no length.
constexpr qint64 lone_point_margin_ms = 12LL * 3600 * 1000;
constexpr double time_margin_share = 0.04;
constexpr int pixel_decimals = 1;
// The last sessions a screen reader hears of the chart.
constexpr std::size_t described_points = 10;

} // namespace

PressMapView::PressMapView(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Set before the policy is handed over: the widget keeps a copy, so a later change to this
    // local would not reach it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PressMapView::show_map(const PressMap& map) {
    shown = map;
    update();
}

QSize PressMapView::sizeHint() const {
    return {map_hint_px, map_hint_px};
}

QSize PressMapView::minimumSizeHint() const {
    return {map_least_px, map_least_px};
}

void PressMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    // The largest square that fits inside the margins, centred. A widget of 200 by 150 gives a
    // side of 150 - 4 = 146, placed at x = 27 and y = 2.
    const double side = std::min(width(), height()) - 2 * map_margin_px;
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    draw_press_map(painter, square, shown);
}

PressMapPage::PressMapPage(const Formatter& format, QWidget* parent)
    : ChartPage(parent), format(format), words(report_texts_matching(format.texts())) {
    // The hint is added first and the maps second. show_hint, show_figures and maps_shown use
    // these positions as the fixed indices 0 and 1.
    pages = new QStackedLayout(this);
    hint_label = new QLabel(this);
    hint_label->setAlignment(Qt::AlignCenter);
    hint_label->setWordWrap(true);
    pages->addWidget(hint_label);

    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* note = new QLabel(words[ReportText::map_note], page);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* row = new QGridLayout;
    for (const Pointer pointer : all_pointers) {
        const std::size_t p = index_of(pointer);
        // Map and caption share a parent of their own, so show_figures can hide or show both for a
        // pointer with a single call.
        columns[p] = new QWidget(page);
        auto* map_column = new QVBoxLayout(columns[p]);
        map_column->setContentsMargins(0, 0, 0, 0);
        maps[p] = new PressMapView(columns[p]);
        maps[p]->setAccessibleName(words[ReportText::map_heading] + u' ' + format.pointer(pointer));
        captions[p] = new QLabel(columns[p]);
        captions[p]->setWordWrap(true);
        captions[p]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        map_column->addWidget(maps[p], 1);
        map_column->addWidget(captions[p]);
        row->addWidget(columns[p], 0, int(p));
        row->setColumnStretch(int(p), 1);
    }
    column->addLayout(row, 1);
    stray_label = new QLabel(page);
    stray_label->setWordWrap(true);
    stray_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(stray_label);

    chart_heading = new QLabel(words[ReportText::stray_heading], page);
    chart_heading->setWordWrap(true);
    column->addWidget(chart_heading);
    chart_view = make_chart_view(words[ReportText::stray_heading], page);
    QChart* chart = chart_view->chart();
    // The line above it says what it shows; the plot keeps the height.
    chart->legend()->hide();
    stray_line = new QLineSeries(chart);
    stray_line->setPen(QPen(palette::long_press, line_width_px));
    chart->addSeries(stray_line);
    x_axis = new QCategoryAxis(chart);
    y_axis = new QValueAxis(chart);
    y_axis->setTitleText(words[ReportText::stray_axis]);
    chart->addAxis(x_axis, Qt::AlignBottom);
    chart->addAxis(y_axis, Qt::AlignLeft);
    // Qt attaches an axis only to a series of the same chart, so both addSeries and addAxis have
    // to come before this.
    stray_line->attachAxis(x_axis);
    stray_line->attachAxis(y_axis);
    column->addWidget(chart_view, 1);
    pages->addWidget(page);
    show_hint(format.texts()[Text::map_hint]);
}

void PressMapPage::show_hint(const QString& text) {
    hint_label->setText(text);
    pages->setCurrentIndex(0);
}

// Replaces the figures and the chart's points before it decides which page to show. With no
// presses on any map it ends at the hint and requests no draw, yet figures(), caption() and
// stray_text() already answer for the new figures.
void PressMapPage::show_figures(const HoldFigures& figures,
                                std::span<const SessionSummary> sessions) {
    shown = figures;
    QHash<qint64, QDateTime> started;
    for (const SessionSummary& session : sessions)
        started.insert(session.id, session.started);
    session_points.clear();
    for (const HoldFigures::Session& session : figures.sessions) {
        // An id that is not in `sessions` gives an invalid QDateTime. Such a session gets no
        // point, and neither does one without a mean for its long presses.
        const QDateTime at = started.value(session.id);
        if (const auto mean = session.long_stray.mean_px(); mean && at.isValid())
            session_points.emplace_back(at, *mean);
    }
    // Pairs compare by start first and by mean for equal starts. draw() takes the front and back
    // of this list as the limits of its time axis.
    std::sort(session_points.begin(), session_points.end());
    const bool any = std::any_of(figures.maps.begin(), figures.maps.end(),
                                 [](const PressMap& map) { return map.presses > 0; });
    if (!any) {
        show_hint(format.texts()[Text::map_none]);
        return;
    }
    pages->setCurrentIndex(1);
    for (const Pointer pointer : all_pointers) {
        const std::size_t p = index_of(pointer);
        const PressMap& map = figures.maps[p];
        // No map, rather than an empty one, for a pointer that made no such presses.
        columns[p]->setVisible(map.presses > 0);
        maps[p]->show_map(map);
        captions[p]->setText(caption(pointer));
    }
    stray_label->setText(stray_text());
    request_draw();
}

bool PressMapPage::maps_shown() const {
    return pages->currentIndex() == 1;
}

QString PressMapPage::caption(Pointer pointer) const {
    return press_map_caption(words, format.texts(), format, pointer, shown.maps[index_of(pointer)]);
}

// Adds the pointers' figures up per kind of press, so the line speaks of all pointers together
// while each caption speaks of one.
QString PressMapPage::stray_text() const {
    std::array<StrayFigures, label_count> stray{};
    for (const auto& of_pointer : shown.stray) {
        for (const Label label : all_labels)
            stray[index_of(label)].add(of_pointer[index_of(label)]);
    }
    const auto pixels = [&](std::optional<double> value) {
        return value ? words[ReportText::pixels].arg(
                           format.locale().toString(*value, 'f', pixel_decimals))
                     : format.texts()[Text::no_value];
    };
    // Without presses there is no largest movement: the empty optional makes `pixels` write the
    // no-value text instead of a number.
    const auto most = [&](const StrayFigures& figures) {
        return figures.presses == 0 ? std::optional<double>() : figures.max_px;
    };
    const StrayFigures& short_stray = stray[index_of(Label::short_press)];
    const StrayFigures& long_stray = stray[index_of(Label::long_press)];
    // One arg() call with all four strings replaces the places in a single pass, so a per cent
    // sign and digit in an inserted text would not be taken for a place.
    return format.texts()[Text::stray_figures].arg(
        pixels(short_stray.mean_px()), pixels(most(short_stray)), pixels(long_stray.mean_px()),
        pixels(most(long_stray)));
}

void PressMapPage::draw() {
    QList<QPointF> line;
    QStringList described;
    double high = 0;
    for (std::size_t i = 0; i < session_points.size(); ++i) {
        const auto& [at, mean] = session_points[i];
        line.append({qreal(at.toMSecsSinceEpoch()), mean});
        high = std::max(high, mean);
        // Written as a sum because the indices are unsigned and a subtraction would wrap for short
        // lists. With 25 points i runs from 15 to 24 here; with 4 points all are described.
        if (i + described_points >= session_points.size())
            described << format.texts()[Text::chart_name].arg(
                format.date_time(at, {}), format.locale().toString(mean, 'f', pixel_decimals));
    }
    stray_line->replace(line);
    stray_line->setPointsVisible(line.size() <= most_marked_points);
    chart_view->setVisible(!line.isEmpty());
    chart_heading->setVisible(!line.isEmpty());
    // The chart and its heading are hidden by now, and the code below needs at least one point for
    // front() and back().
    if (line.isEmpty())
        return;
    const qint64 first_ms = session_points.front().first.toMSecsSinceEpoch();
    const qint64 last_ms = session_points.back().first.toMSecsSinceEpoch();
    // For sessions 100 days apart the margin is 4 days at each end. Sessions that all began at the
    // same moment count as a lone point.
    const qint64 margin_ms = first_ms == last_ms
                                 ? lone_point_margin_ms
                                 : std::llround(double(last_ms - first_ms) * time_margin_share);
    set_time_scale(x_axis, QDateTime::fromMSecsSinceEpoch(first_ms - margin_ms, Qt::UTC),
                   QDateTime::fromMSecsSinceEpoch(last_ms + margin_ms, Qt::UTC), format);
    set_value_scale(y_axis, value_scale(0, high, most_axis_ticks));
    set_chart_summary_and_tip(chart_view, format.texts()[Text::chart_name].arg(
                                              words[ReportText::stray_heading],
                                              described.join(format.texts()[Text::item_break])));
}

} // namespace halvoro::progress
