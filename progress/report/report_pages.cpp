// SPDX-License-Identifier: GPL-3.0-or-later
// The report's pages, drawn with QPainter on any paged device: a PDF file, or a printer. Laid
// out in points from the top of the first page down, each part starting a new page when it would
// not fit on the rest of this one.
#include "progress/report/report_pages.h"

#include "progress/core/goal_command.h"

#include "progress/report/press_map_drawing.h"
#include "progress/report/report_charts.h"
#include "rules/level.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace halvoro::progress {

namespace {

constexpr double points_per_inch = 72;
constexpr double margin_mm = 15;
constexpr double title_pt = 18;
constexpr double heading_pt = 12;
constexpr double body_pt = 9;
constexpr double small_pt = 7.5;
constexpr double line_spacing = 1.3;
constexpr double section_gap_pt = 16;
constexpr double column_gap_pt = 24;
constexpr double cell_padding_pt = 2;
constexpr double chart_height_pt = 140;
// Room left of a chart for its numbers, and under it for its labels and the axis's name.
constexpr double chart_left_pt = 28;
constexpr double chart_below_pt = 30;
constexpr double chart_above_pt = 14;
constexpr double map_size_pt = press_map_layout_side;
constexpr double day_dot_pt = 1.6;
constexpr double rolling_pen_pt = 1.2;
constexpr int most_axis_ticks = 6;
constexpr int offset_decimals = 2;
constexpr int bar_alpha = 150;

// The table of sessions: each column's share of the width.
constexpr std::array session_column_shares{0.18, 0.09, 0.07, 0.07, 0.08,
                                           0.07, 0.08, 0.07, 0.08, 0.21};

// Laying the parts out one under the other, page after page.
class Flow {
public:
    Flow(QPagedPaintDevice& device, QPainter& painter, const ReportLook& look)
        : device(device), painter(painter), look(look) {
        const double scale = device.logicalDpiX() / points_per_inch;
        painter.scale(scale, device.logicalDpiY() / points_per_inch);
        font_scale = points_per_inch / device.logicalDpiY();
        area = QRectF(0, 0, device.width() / scale,
                      device.height() * points_per_inch / device.logicalDpiY());
        footer_height = line_height(small_pt);
        area.setBottom(area.bottom() - footer_height);
        y = area.top();
    }

    QFont font(double points, bool bold = false) const {
        QFont font;
        font.setPointSizeF(points * font_scale);
        font.setBold(bold);
        return font;
    }
    double line_height(double points) const {
        return QFontMetricsF(font(points), &device).height() * font_scale * line_spacing;
    }

    // Starts a new page unless `height` fits under what is drawn.
    void need(double height) {
        if (y + height > area.bottom() && y > area.top())
            new_page();
    }
    void new_page() {
        footer();
        device.newPage();
        ++pages;
        y = area.top();
    }
    int finish() {
        footer();
        return pages;
    }

    void line(const QString& text, double points, bool bold = false) {
        const double height = line_height(points);
        need(height);
        painter.setFont(font(points, bold));
        painter.setPen(QColor(ink_colour));
        const QFontMetricsF metrics(painter.font());
        painter.drawText(QPointF(area.left(), y + metrics.ascent()),
                         metrics.elidedText(text, Qt::ElideRight, area.width()));
        y += height;
    }
    // A heading kept on one page with `following` points of what comes under it.
    void heading(const QString& text, double following) {
        y += section_gap_pt;
        need(line_height(heading_pt) + following);
        line(text, heading_pt, true);
    }
    // One row of a table: each cell in its share of the width, the first flush left and the
    // others flush right, cut short with an ellipsis where one would not fit.
    // A cell of `spans` takes that many columns, its text centred over them (a group's name).
    void row(const QStringList& cells, std::span<const double> shares, double points, bool bold,
             bool last_left = false, std::span<const int> spans = {}) {
        const double height = line_height(points);
        need(height);
        painter.setFont(font(points, bold));
        painter.setPen(QColor(ink_colour));
        const QFontMetricsF metrics(painter.font());
        double x = area.left();
        std::size_t column = 0;
        for (qsizetype i = 0; i < cells.size() && column < shares.size(); ++i) {
            const int span = std::size_t(i) < spans.size() ? spans[std::size_t(i)] : 1;
            double width = 0;
            for (int c = 0; c < span && column < shares.size(); ++c)
                width += shares[column++] * area.width();
            const QRectF cell(x + cell_padding_pt, y, width - 2 * cell_padding_pt, height);
            const bool left = i == 0 || (last_left && i == cells.size() - 1);
            const Qt::Alignment along = span > 1 ? Qt::AlignHCenter
                                        : left   ? Qt::AlignLeft
                                                 : Qt::AlignRight;
            painter.drawText(cell, along | Qt::AlignVCenter,
                             metrics.elidedText(cells[i], Qt::ElideRight, cell.width()));
            x += width;
        }
        y += height;
    }
    void rule() {
        painter.setPen(QPen(QColor(grid_colour), 0.5));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }

    QPagedPaintDevice& device;
    QPainter& painter;
    const ReportLook& look;
    QRectF area;
    double y = 0;
    double font_scale = 1;
    double footer_height = 0;
    int pages = 1;

private:
    void footer() {
        painter.setFont(font(small_pt));
        painter.setPen(QColor(ink_colour));
        const QString text = look.words[ReportText::page].arg(pages);
        painter.drawText(QRectF(area.left(), area.bottom(), area.width(), footer_height),
                         Qt::AlignHCenter | Qt::AlignBottom, text);
    }
};

class Report {
public:
    Report(Flow& flow, const ReportData& data, const ReportLook& look)
        : flow(flow), data(data), look(look), format(look.format), words(look.words),
          texts(look.format.texts()), locale(look.format.locale()) {}

    void paint() {
        header();
        figures();
        histograms();
        trends();
        goals();
        pointers();
        press_maps();
        stray();
        devices();
        sessions();
    }

private:
    Flow& flow;
    const ReportData& data;
    const ReportLook& look;
    const Formatter& format;
    const ReportTexts& words;
    const ProgressTexts& texts;
    const QLocale& locale;

    QString day_text(const QDate& day) const { return locale.toString(day, QLocale::ShortFormat); }

    void header() {
        flow.line(words[ReportText::title], title_pt, true);
        const QString player = data.every_player            ? words[ReportText::every_player]
                               : data.player_name.isEmpty() ? words[ReportText::unnamed_player]
                                                            : data.player_name;
        flow.line(words[ReportText::player].arg(player), body_pt);
        flow.line(data.first_day.isValid() ? words[ReportText::days].arg(day_text(data.first_day),
                                                                         day_text(data.last_day))
                                           : words[ReportText::no_days],
                  body_pt);
        const SessionChoice& choice = data.scope.choice;
        QStringList pointer_names;
        for (const Pointer pointer : all_pointers) {
            if (choice.takes(pointer))
                pointer_names << format.pointer(pointer);
        }
        flow.line(words[ReportText::pointers].arg(
                      choice.every_pointer() ? words[ReportText::all]
                                             : pointer_names.join(texts[Text::list_separator])),
                  body_pt);
        QStringList difficulty_names;
        for (const QString& name : choice.difficulties)
            difficulty_names << format.difficulty(name);
        flow.line(words[ReportText::difficulties].arg(
                      difficulty_names.isEmpty()
                          ? words[ReportText::all]
                          : difficulty_names.join(texts[Text::list_separator])),
                  body_pt);
        flow.line(words[ReportText::sessions_count].arg(format.count(qint64(data.sessions.size()))),
                  body_pt);
        flow.line(words[ReportText::made].arg(format.date_time(look.made, {}), look.version),
                  small_pt);
    }

    void figures() {
        constexpr std::array shares{0.46, 0.27, 0.27};
        flow.heading(words[ReportText::figures_heading], flow.line_height(body_pt) * 8);
        flow.row({QString(), format.label(Label::short_press), format.label(Label::long_press)},
                 shares, body_pt, true);
        flow.rule();
        const auto both = [&](ReportText name, auto figure) {
            flow.row({words[name], figure(Label::short_press), figure(Label::long_press)}, shares,
                     body_pt, false);
        };
        const auto tally = [&](Label label) -> const Tally& {
            return data.totals[index_of(label)];
        };
        const auto stray_of = [&](Label label) -> const StrayFigures& {
            return data.stray[index_of(label)];
        };
        both(ReportText::row_presses, [&](Label l) { return format.count(tally(l).presses); });
        both(ReportText::row_right, [&](Label l) { return format.share(tally(l).share_right()); });
        both(ReportText::row_mean,
             [&](Label l) { return format.signed_ms(tally(l).mean_error_ms()); });
        both(ReportText::row_spread,
             [&](Label l) { return format.ms(tally(l).error_deviation_ms()); });
        both(ReportText::row_reaction,
             [&](Label l) { return format.ms(tally(l).mean_reaction_ms()); });
        both(ReportText::row_stray_mean, [&](Label l) { return pixels(stray_of(l).mean_px()); });
        both(ReportText::row_stray_most, [&](Label l) {
            return pixels(stray_of(l).presses > 0 ? std::optional(stray_of(l).max_px)
                                                  : std::nullopt);
        });
    }

    QString pixels(std::optional<double> value) const {
        if (!value)
            return texts[Text::no_value];
        return words[ReportText::pixels].arg(locale.toString(*value, 'f', 1));
    }

    // Two charts side by side, each in half the width.
    std::array<QRectF, 2> two_plots() const {
        const double half = (flow.area.width() - column_gap_pt) / 2;
        const double top = flow.y + chart_above_pt;
        return {
            QRectF(flow.area.left() + chart_left_pt, top, half - chart_left_pt, chart_height_pt),
            QRectF(flow.area.left() + half + column_gap_pt + chart_left_pt, top,
                   half - chart_left_pt, chart_height_pt)};
    }
    static constexpr double two_plots_height = chart_above_pt + chart_height_pt + chart_below_pt;

    void histograms() {
        const ErrorHistogram& histogram = data.histogram;
        if (histogram.bin_count == 0)
            return;
        flow.heading(words[ReportText::errors_heading], two_plots_height);
        const std::array plots = two_plots();
        QPainter& painter = flow.painter;
        painter.setFont(flow.font(small_pt));
        const qint64 high_ms = histogram.low_ms + histogram.bin_ms * histogram.bin_count;
        for (const Label label : all_labels) {
            const LabelErrors& errors = histogram.labels[index_of(label)];
            const qint64 most = errors.counts.empty()
                                    ? 0
                                    : *std::max_element(errors.counts.begin(), errors.counts.end());
            ChartFrame frame{plots[index_of(label)],
                             {double(histogram.low_ms), double(high_ms), double(histogram.bin_ms)},
                             value_scale(0, double(std::max<qint64>(most, 1)), most_axis_ticks)};
            frame.y.min = 0;
            std::vector<AxisLabel> x_labels;
            const ValueScale ticks =
                value_scale(double(histogram.low_ms), double(high_ms), most_axis_ticks);
            for (const double tick : ticks_of(ticks)) {
                if (tick >= frame.x.min && tick <= frame.x.max)
                    x_labels.push_back({tick, QString::number(std::lround(tick))});
            }
            const bool long_kind = label == Label::long_press;
            QColor fill(long_kind ? long_colour : short_colour);
            fill.setAlpha(bar_alpha);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            for (int bin = 0; bin < histogram.bin_count; ++bin) {
                const qint64 count = errors.counts[std::size_t(bin)];
                if (count == 0)
                    continue;
                const double from = double(histogram.low_ms + bin * histogram.bin_ms);
                painter.drawRect(QRectF(frame.at(from, double(count)),
                                        frame.at(from + double(histogram.bin_ms), 0)));
            }
            painter.setBrush(Qt::NoBrush);
            // The threshold: the edge between the two judgements.
            painter.setPen(QPen(QColor(ink_colour), 1, Qt::DashLine));
            painter.drawLine(frame.at(0, frame.y.min), frame.at(0, frame.y.max));
            const Tally& tally = data.totals[index_of(label)];
            draw_axes(painter, frame, x_labels, texts[Text::error_axis],
                      words[ReportText::kind_presses].arg(format.label(label),
                                                          format.count(tally.presses)));
        }
        flow.y += two_plots_height;
    }

    // Days as the x axis: days since the first, with the first, middle and last day's dates.
    ChartFrame day_frame(const QRectF& plot, const QDate& first, const QDate& last, ValueScale y,
                         std::vector<AxisLabel>& labels) const {
        const double span = double(std::max<qint64>(first.daysTo(last), 1));
        ChartFrame frame{plot, {-0.5, span + 0.5, 1}, y};
        labels.push_back({0, day_text(first)});
        if (first.daysTo(last) > 1)
            labels.push_back({double(first.daysTo(last)), day_text(last)});
        return frame;
    }

    void trends() {
        if (data.days.empty())
            return;
        flow.heading(words[ReportText::trends_heading],
                     two_plots_height + flow.line_height(small_pt));
        const std::array plots = two_plots();
        QPainter& painter = flow.painter;
        painter.setFont(flow.font(small_pt));
        const QDate first = data.days.front().day;
        const QDate last = data.days.back().day;
        double most_spread = 1;
        for (const ReportDay& day : data.days) {
            for (const Label label : all_labels) {
                most_spread = std::max(
                    {most_spread, day.day_tallies[index_of(label)].error_deviation_ms().value_or(0),
                     day.week_tallies[index_of(label)].error_deviation_ms().value_or(0)});
            }
        }
        for (const Goal& goal : data.goals)
            most_spread = std::max(most_spread, double(goal.spread_ms.value_or(0)));
        const std::array<ValueScale, 2> scales{ValueScale{0, 100, 20},
                                               value_scale(0, most_spread, most_axis_ticks)};
        const std::array<QString, 2> names{words[ReportText::share_axis],
                                           words[ReportText::spread_axis]};
        for (std::size_t chart = 0; chart < 2; ++chart) {
            std::vector<AxisLabel> labels;
            ChartFrame frame = day_frame(plots[chart], first, last, scales[chart], labels);
            frame.y.min = 0;
            const auto figure = [&](const Tally& tally) -> std::optional<double> {
                if (chart == 0) {
                    const auto share = tally.share_right();
                    return share ? std::optional(*share * 100) : std::nullopt;
                }
                return tally.error_deviation_ms();
            };
            draw_axes(painter, frame, labels, QString(), names[chart]);
            for (const Label label : all_labels) {
                const bool long_kind = label == Label::long_press;
                QPolygonF rolling;
                for (const ReportDay& day : data.days) {
                    const double x = double(first.daysTo(day.day));
                    if (const auto value = figure(day.day_tallies[index_of(label)])) {
                        painter.setPen(Qt::NoPen);
                        painter.setBrush(QColor(long_kind ? long_colour : short_colour));
                        painter.drawEllipse(frame.at(x, *value), day_dot_pt, day_dot_pt);
                    }
                    if (const auto value = figure(day.week_tallies[index_of(label)]))
                        rolling << frame.at(x, *value);
                }
                painter.setBrush(Qt::NoBrush);
                painter.setPen(kind_pen(long_kind, rolling_pen_pt));
                painter.drawPolyline(rolling);
                const Goal& goal = data.goals[index_of(label)];
                const std::optional<int> level =
                    chart == 0 ? goal.share_right_percent : goal.spread_ms;
                if (level) {
                    QPen dotted = kind_pen(long_kind, rolling_pen_pt);
                    dotted.setStyle(Qt::DotLine);
                    painter.setPen(dotted);
                    painter.drawLine(frame.at(-0.5, *level),
                                     frame.at(double(first.daysTo(last)) + 0.5, *level));
                }
            }
        }
        flow.y += two_plots_height;
        painter.setFont(flow.font(small_pt));
        const auto day_key = [&](Label label, bool dot) {
            const bool long_kind = label == Label::long_press;
            return KeyEntry{dot ? kind_pen(long_kind, 1) : kind_pen(long_kind, rolling_pen_pt),
                            words[dot ? ReportText::trend_day : ReportText::trend_rolling].arg(
                                format.label(label)),
                            dot};
        };
        std::vector<KeyEntry> key{
            day_key(Label::short_press, true), day_key(Label::long_press, true),
            day_key(Label::short_press, false), day_key(Label::long_press, false)};
        for (const Label label : all_labels) {
            if (!data.goals[index_of(label)].any())
                continue;
            QPen dotted = kind_pen(label == Label::long_press, rolling_pen_pt);
            dotted.setStyle(Qt::DotLine);
            key.push_back({dotted, words[ReportText::trend_goal].arg(format.label(label)), false});
        }
        const int key_lines = draw_key(painter, QPointF(flow.area.left() + chart_left_pt, flow.y),
                                       key, flow.area.right(), flow.line_height(small_pt));
        flow.y += key_lines * flow.line_height(small_pt);
    }

    std::vector<Pointer> used_pointers() const {
        std::vector<Pointer> used;
        for (const Pointer pointer : all_pointers) {
            if (data.pointers[index_of(pointer)].used())
                used.push_back(pointer);
        }
        return used;
    }

    QString offset_text(const PressMap& map) const {
        const auto mean = map.mean_offset();
        if (!mean)
            return texts[Text::no_value];
        return signed_number(locale, mean->x(), offset_decimals) + texts[Text::list_separator] +
               signed_number(locale, mean->y(), offset_decimals);
    }

    // Each goal in words, with whether and when it was first met (the same rule as the window's).
    void goals() {
        const bool any = std::any_of(data.goals.begin(), data.goals.end(),
                                     [](const Goal& goal) { return goal.any(); });
        if (!any)
            return;
        flow.heading(words[ReportText::goals_heading], flow.line_height(body_pt) * 3);
        for (const Label label : all_labels) {
            const Goal& goal = data.goals[index_of(label)];
            if (!goal.any())
                continue;
            const auto met = data.goal_first_met[index_of(label)];
            const QString set_day = goal.set.isValid()
                                        ? day_text(goal.set.toTimeZone(format.zone()).date())
                                        : QString();
            flow.line(words[ReportText::goal_line].arg(
                          format.label(label), goal_words(goal, texts), set_day,
                          met ? words[ReportText::goal_met].arg(day_text(*met))
                              : words[ReportText::goal_not_met]),
                      body_pt);
        }
        flow.line(words[ReportText::goal_rule], small_pt);
    }

    void pointers() {
        const std::vector<Pointer> used = used_pointers();
        if (used.empty())
            return;
        constexpr std::array shares{0.13, 0.08, 0.08, 0.09, 0.08, 0.08, 0.09, 0.20, 0.17};
        constexpr std::array group_spans{1, 3, 3, 1, 1};
        flow.heading(words[ReportText::pointers_heading],
                     flow.line_height(small_pt) * double(used.size() + 2));
        flow.row({QString(), format.label(Label::short_press), format.label(Label::long_press),
                  QString(), QString()},
                 shares, small_pt, true, false, group_spans);
        flow.row({words[ReportText::column_pointer], texts[Text::column_presses],
                  words[ReportText::column_right], words[ReportText::column_spread],
                  texts[Text::column_presses], words[ReportText::column_right],
                  words[ReportText::column_spread], words[ReportText::column_offset],
                  words[ReportText::column_stray]},
                 shares, small_pt, true);
        flow.rule();
        for (const Pointer pointer : used) {
            const PointerFigures& figures = data.pointers[index_of(pointer)];
            const Tally& short_tally = figures.by_label[index_of(Label::short_press)];
            const Tally& long_tally = figures.by_label[index_of(Label::long_press)];
            flow.row({format.pointer(pointer), format.count(short_tally.presses),
                      format.share(short_tally.share_right()),
                      format.ms(short_tally.error_deviation_ms()), format.count(long_tally.presses),
                      format.share(long_tally.share_right()),
                      format.ms(long_tally.error_deviation_ms()), offset_text(figures.map),
                      pixels(figures.stray[index_of(Label::long_press)].mean_px())},
                     shares, small_pt, false);
        }
    }

    void press_maps() {
        const std::vector<Pointer> used = used_pointers();
        if (used.empty())
            return;
        const double caption = flow.line_height(small_pt) * 2;
        flow.heading(words[ReportText::map_heading],
                     flow.line_height(small_pt) + map_size_pt + caption);
        flow.line(words[ReportText::map_note], small_pt);
        QPainter& painter = flow.painter;
        const double step = (flow.area.width() + column_gap_pt) / 3;
        for (std::size_t i = 0; i < used.size(); ++i) {
            const PressMap& map = data.pointers[index_of(used[i])].map;
            const QRectF square(flow.area.left() + double(i) * step, flow.y, map_size_pt,
                                map_size_pt);
            draw_press_map(painter, square, map);
            painter.setFont(flow.font(small_pt));
            painter.setPen(QColor(ink_colour));
            const QString text = press_map_caption(words, texts, format, used[i], map);
            painter.drawText(
                QRectF(square.left(), square.bottom() + 2, step - column_gap_pt / 2, caption),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        }
        flow.y += map_size_pt + caption;
    }

    void stray() {
        const std::size_t l = index_of(Label::long_press);
        if (data.stray[l].presses == 0)
            return;
        const QDate first = data.days.empty() ? QDate() : data.days.front().day;
        const QDate last = data.days.empty() ? QDate() : data.days.back().day;
        if (!first.isValid())
            return;
        flow.heading(words[ReportText::stray_heading], two_plots_height);
        const std::array plots = two_plots();
        QPainter& painter = flow.painter;
        painter.setFont(flow.font(small_pt));
        double most = 1;
        for (const ReportSession& session : data.sessions)
            most = std::max(most, session.stray[l].mean_px().value_or(0));
        std::vector<AxisLabel> labels;
        ChartFrame frame =
            day_frame(plots[0], first, last, value_scale(0, most, most_axis_ticks), labels);
        frame.y.min = 0;
        draw_axes(painter, frame, labels, QString(), words[ReportText::stray_axis]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(long_colour));
        for (const ReportSession& session : data.sessions) {
            const auto mean = session.stray[l].mean_px();
            if (!mean || !session.started.isValid())
                continue;
            const QDateTime local = session.started.toTimeZone(format.zone());
            const double x = double(first.daysTo(local.date())) +
                             double(local.time().msecsSinceStartOfDay()) / (24.0 * 3600 * 1000) -
                             0.5;
            painter.drawEllipse(frame.at(x, *mean), day_dot_pt, day_dot_pt);
        }
        painter.setBrush(Qt::NoBrush);
        flow.y += two_plots_height;
    }

    void devices() {
        if (data.device_tests.empty())
            return;
        flow.heading(words[ReportText::devices_heading], flow.line_height(body_pt));
        for (const DeviceResult& result : data.device_tests) {
            const QString when = format.date_time(result.started, {});
            flow.line(result.tp_bits_per_s
                          ? words[ReportText::devices_row].arg(
                                when, locale.toString(*result.tp_bits_per_s, 'f', 2))
                          : words[ReportText::devices_no_figure].arg(when),
                      body_pt);
        }
    }

    QString notes_of(std::size_t index) const {
        const ReportSession& session = data.sessions[index];
        QStringList notes;
        if (session.cut_short)
            notes << words[ReportText::cut_short];
        for (const Label label : all_labels) {
            if (data.best_share[index_of(label)] == index)
                notes << words[ReportText::best_share].arg(format.label(label));
            if (data.best_spread[index_of(label)] == index)
                notes << words[ReportText::best_spread].arg(format.label(label));
        }
        return notes.join(texts[Text::list_separator]);
    }

    void session_header() {
        constexpr std::array group_spans{1, 1, 1, 1, 1, 2, 2, 1};
        flow.row({QString(), QString(), QString(), QString(), QString(),
                  format.label(Label::short_press), format.label(Label::long_press), QString()},
                 session_column_shares, small_pt, true, false, group_spans);
        flow.row({texts[Text::column_started], texts[Text::column_difficulty],
                  words[ReportText::column_length], texts[Text::column_levels],
                  texts[Text::column_presses], words[ReportText::column_right],
                  words[ReportText::column_spread], words[ReportText::column_right],
                  words[ReportText::column_spread], words[ReportText::column_notes]},
                 session_column_shares, small_pt, true, true);
        flow.rule();
    }

    void sessions() {
        flow.heading(words[ReportText::sessions_heading], flow.line_height(small_pt) * 4);
        if (data.sessions.empty()) {
            flow.line(words[ReportText::no_sessions], body_pt);
            return;
        }
        session_header();
        const double row_height = flow.line_height(small_pt);
        for (std::size_t i = 0; i < data.sessions.size(); ++i) {
            if (flow.y + row_height > flow.area.bottom()) {
                flow.new_page();
                session_header();
            }
            const ReportSession& session = data.sessions[i];
            const Tally& short_tally = session.by_label[index_of(Label::short_press)];
            const Tally& long_tally = session.by_label[index_of(Label::long_press)];
            flow.row({format.date_time(session.started, session.started_text),
                      format.difficulty(session.difficulty), format.length(session.length_s()),
                      format.count(session.levels_completed),
                      format.count(short_tally.presses + long_tally.presses),
                      format.share(short_tally.share_right()),
                      format.ms(short_tally.error_deviation_ms()),
                      format.share(long_tally.share_right()),
                      format.ms(long_tally.error_deviation_ms()), notes_of(i)},
                     session_column_shares, small_pt, false, true);
        }
    }
};

} // namespace

int paint_report(QPagedPaintDevice& device, std::optional<Paper> paper, const ReportData& data,
                 const ReportLook& look) {
    const QMarginsF margins(margin_mm, margin_mm, margin_mm, margin_mm);
    if (paper) {
        device.setPageLayout(
            QPageLayout(QPageSize(*paper == Paper::letter ? QPageSize::Letter : QPageSize::A4),
                        QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    } else {
        device.setPageMargins(margins, QPageLayout::Millimeter);
    }
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    Flow flow(device, painter, look);
    Report(flow, data, look).paint();
    const int pages = flow.finish();
    painter.end();
    return pages;
}

QString write_report_pdf(const QString& path, Paper paper, const ReportData& data,
                         const ReportLook& look) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    {
        QPdfWriter writer(&file);
        writer.setResolution(int(points_per_inch));
        writer.setCreator(QStringLiteral("Halvoro %1").arg(look.version));
        writer.setTitle(look.words[ReportText::title]);
        if (paint_report(writer, paper, data, look) == 0)
            return look.words[ReportText::report_failed].arg(path);
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace halvoro::progress
