// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the offscreen platform: the empty and problem pages, the session list, the
// charts of the chosen sessions with the small record's figures, the keyboard and both
// languages. The export and the settings: test_progress_window_actions.
#include "progress/core/display_format.h"
#include "progress/core/language.h"
#include "progress/core/practice_settings.h"
#include "progress/window/error_charts.h"
#include "progress/window/filter_bar.h"
#include "progress/window/message_page.h"
#include "progress/window/pointer_charts.h"
#include "progress/window/progress_window.h"
#include "progress/window/record_problem_line.h"
#include "progress/window/session_table.h"
#include "progress/window/trend_charts.h"

#include "record/record_problem.h"

#include "record_generator.h"
#include "small_record.h"
#include "window_fixture.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

Q_DECLARE_METATYPE(Language)

namespace {

constexpr int wait_ms = window_wait_ms;

// The bins that hold presses, read off the bars' outline: (left edge, presses) for each.
QList<QPointF> filled_bins(const QList<QPointF>& outline) {
    QList<QPointF> filled;
    for (qsizetype i = 1; i + 1 < outline.size(); i += 2) {
        if (outline[i].y() > 0)
            filled.append(outline[i]);
    }
    return filled;
}

// The bars' outline of a kind's hold error chart.
QList<QPointF> outline(const ErrorCharts& errors, Label label) {
    return series_points(*chart_view(errors, label)->chart(), label == Label::short_press
                                                                  ? QStringLiteral("Short presses")
                                                                  : QStringLiteral("Long presses"));
}

QString kind_name(Label label) {
    return label == Label::short_press ? QStringLiteral("Short presses")
                                       : QStringLiteral("Long presses");
}

// Whether some label of the window, shown, reads `text`.
bool shows_line(const ProgressWindow& window, const QString& text) {
    const auto labels = window.findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
        return label->isVisible() && label->text() == text;
    });
}

// Every chart the window draws over time, by pointer and of hold errors.
QList<QChart*> every_chart(const ProgressWindow& window) {
    QList<QChart*> charts;
    for (const Figure figure : all_figures) {
        charts << chart_view(*window.trend_charts(), figure)->chart()
               << chart_view(*window.pointer_charts(), figure)->chart();
    }
    for (const Label label : all_labels)
        charts << chart_view(*window.error_charts(), label)->chart();
    return charts;
}

// Lets the window paint what it was asked to: Qt posts its repaints and the charts their updates.
void let_paint() {
    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// What the window shows of a chart, as painted on screen: repaints since the window opened
// included, unlike a fresh render of it.
QImage on_screen(const ProgressWindow& window, const QChartView& view) {
    const QRect area(view.mapTo(&window, QPoint(0, 0)), view.size());
    return window.screen()
        ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
        .toImage();
}

qreal ms_of(const char* utc) {
    return qreal(
        QDateTime::fromString(QLatin1StringView(utc), Qt::ISODateWithMs).toMSecsSinceEpoch());
}

} // namespace

class TestProgressWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString record_path;

    std::unique_ptr<ProgressWindow> open_window(Language language = Language::english) const {
        return testing::open_window(record_path, language);
    }

    // Shows a chart tab and lets its charts draw, as a click on the tab would.
    static void show_tab(ProgressWindow& window, int tab) {
        window.chart_tabs()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        record_path = dir->filePath(QStringLiteral("practice.sqlite"));
        qputenv("XDG_CONFIG_HOME", dir->path().toUtf8());
        // A widget given an impossible size says so only as a warning: here it fails the case.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^QWidget::")));
    }

    void without_a_record_it_says_how_to_start() {
        const auto window = open_window();
        QVERIFY(window);
        QCOMPARE(window->state(), ProgressWindow::State::empty);
        QCOMPARE(window->message()->title(), QStringLiteral("No practice recorded yet"));
        QCOMPARE(window->message()->body(),
                 QStringLiteral("Start Halvoro, choose a difficulty and play a level. Every press "
                                "you make is recorded, and your progress appears here."));
        const auto buttons = window->findChildren<QPushButton*>();
        QCOMPARE(buttons.at(1)->text(), QStringLiteral("Export CSV\u2026"));
        QVERIFY(!buttons.at(1)->isEnabled()); // nothing to export
    }
    void with_the_record_turned_off_it_says_so_too() {
        PracticeSettings off;
        off.keep_record = false;
        QVERIFY(save_practice_settings(off));
        const auto window = open_window();
        QVERIFY(window);
        QVERIFY(window->message()->body().endsWith(
            QStringLiteral("\n\nKeeping a record is turned off: turn it on in Settings first.")));
    }

    void a_file_that_is_no_record_is_explained() {
        QFile file(record_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("my shopping list\n");
        file.close();
        const auto window = open_window();
        QVERIFY(window);
        QCOMPARE(window->state(), ProgressWindow::State::problem);
        QCOMPARE(window->message()->title(), QStringLiteral("The practice record cannot be shown"));
        QCOMPARE(window->message()->body(),
                 "The practice record " + record_path +
                     " cannot be read: it is damaged or not a database (file is not a "
                     "database).\n\nThe file has been left exactly as it was.");
        QCOMPARE(read_all(record_path), QByteArray("my shopping list\n"));
    }

    void sessions_are_listed_newest_first() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        QCOMPARE(window->state(), ProgressWindow::State::record);
        QCOMPARE(window->session_view()->model()->rowCount(), 4);
        const QString none = QStringLiteral("\u2013");
        // Short, then long: share right, mean hold - threshold, spread.
        // Whose each is, since the small record holds two players' sessions.
        const QString ana = QStringLiteral("Ana \"Quick\", Jr.");
        const QString li = QStringLiteral("小明\nLi");
        const QStringList newest{"3 Mar 2026 08:00", li, "Easy", "Touch screen", "0",
                                 // No session of the small record ended: each to its last press.
                                 "0:01, ended without closing", "1", "0 %", "0 ms", "0 ms", none,
                                 none, none};
        const QStringList without_presses{"2 Mar 2026 23:30",
                                          ana,
                                          "Easy",
                                          "",
                                          "0",
                                          "\u2013, ended without closing",
                                          "0",
                                          none,
                                          none,
                                          none,
                                          none,
                                          none,
                                          none};
        const QStringList second{"1 Mar 2026 22:30",
                                 li,
                                 "Hard",
                                 "Pen",
                                 "2",
                                 "0:01, ended without closing",
                                 "2",
                                 "100 %",
                                 "-200 ms",
                                 "0 ms",
                                 "100 %",
                                 "+100 ms",
                                 "0 ms"};
        // Short -255 and +50: mean -102.5, each 152.5 from it; long +150 and -50: mean +50,
        // each 100 from it.
        const QStringList first{"1 Mar 2026 09:00",
                                ana,
                                "Normal",
                                "Mouse, Touch screen",
                                "1",
                                "0:05, ended without closing",
                                "4",
                                "50 %",
                                "-103 ms",
                                "153 ms",
                                "50 %",
                                "+50 ms",
                                "100 ms"};
        const QList<QStringList> rows{newest, without_presses, second, first};
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < SessionTableModel::column_count; ++column)
                QCOMPARE(cell(*window, row, column), rows[row][column]);
        }
        // The press of a session the record does not list counts nowhere.
        QCOMPARE(status_text(*window), "4 sessions, 7 presses in " + record_path);
    }
    void figures_not_yet_read_show_as_pending() {
        const Formatter format(english_texts, QLocale::c(), QTimeZone::utc());
        SessionTableModel model(format, nullptr);
        SessionSummary listed;
        listed.id = 1;
        listed.started = QDateTime({2026, 3, 1}, {9, 0}, Qt::UTC);
        listed.difficulty = QStringLiteral("hard");
        listed.levels_completed = 3;
        model.set_sessions({listed});
        QStringList row;
        for (int column = 0; column < SessionTableModel::column_count; ++column)
            row << model.data(model.index(0, column), Qt::DisplayRole).toString();
        const QString pending = QStringLiteral("\u2026");
        // Its length is known before its figures: it never ended and had no press.
        QCOMPARE(row, QStringList({"1 Mar 2026 09:00", "(no name)", "Hard", pending, "3", "",
                                   pending, pending, pending, pending, pending, pending, pending}));
        listed.tallied = true;
        listed.by_label[index_of(Label::long_press)] = {2, 1, -100, 10000, 900};
        listed.total = listed.by_label[index_of(Label::long_press)];
        model.set_tallied({listed});
        QCOMPARE(
            model.data(model.index(0, SessionTableModel::long_mean), Qt::DisplayRole).toString(),
            QStringLiteral("-50 ms"));
        QCOMPARE(
            model.data(model.index(0, SessionTableModel::short_mean), Qt::DisplayRole).toString(),
            QStringLiteral("\u2013"));
    }

    void a_column_sorts_the_list() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        window->session_view()->sortByColumn(SessionTableModel::short_mean, Qt::AscendingOrder);
        QStringList order;
        for (int row = 0; row < 4; ++row)
            order << cell(*window, row, SessionTableModel::short_mean);
        // No figures sorts below every figure.
        QCOMPARE(order, QStringList({"\u2013", "-200 ms", "-103 ms", "0 ms"}));
    }

    void the_newest_session_is_chosen_first() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        QCOMPARE(window->chosen_sessions(), std::vector<qint64>{4});
        const ErrorCharts& errors = *window->error_charts();
        QCOMPARE(summary(errors, Label::short_press),
                 QStringLiteral("Short presses: 1 presses, 0 % right, mean 0 ms, spread 0 ms"));
        QCOMPARE(summary(errors, Label::long_press),
                 QStringLiteral("Long presses: 0 presses, \u2013 right, mean \u2013, spread "
                                "\u2013"));
        // Bins of 20 ms: a hold of exactly the threshold opens the bin from 0.
        QCOMPARE(filled_bins(outline(errors, Label::short_press)), QList<QPointF>({{0, 1}}));
        QVERIFY(filled_bins(outline(errors, Label::long_press)).isEmpty());
    }
    void choosing_sessions_draws_their_hold_errors() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        QSignalSpy drawn(window.get(), &ProgressWindow::errors_drawn);
        window->choose_sessions({1, 2});
        QVERIFY(drawn.wait(wait_ms));
        const ErrorCharts& errors = *window->error_charts();
        QVERIFY(hint(errors).isEmpty());
        // Short: -255, -200, +50; long: -50, +100, +150; bins of 10 from -260.
        QCOMPARE(filled_bins(outline(errors, Label::short_press)),
                 QList<QPointF>({{-260, 1}, {-200, 1}, {50, 1}}));
        QCOMPARE(filled_bins(outline(errors, Label::long_press)),
                 QList<QPointF>({{-50, 1}, {100, 1}, {150, 1}}));
        // Mean -405 / 3; deviation sqrt(107525 / 3 - 135^2) = 132.7.
        QCOMPARE(summary(errors, Label::short_press),
                 QStringLiteral("Short presses: 3 presses, 67 % right, mean -135 ms, spread "
                                "133 ms"));
        // Mean 200 / 3; deviation sqrt(35000 / 3 - 66.7^2) = 85.0.
        QCOMPARE(summary(errors, Label::long_press),
                 QStringLiteral("Long presses: 3 presses, 67 % right, mean +67 ms, spread "
                                "85 ms"));
        // The tolerance the game showed is told, as no part of the judging.
        QVERIFY(chart_view(errors, Label::short_press)
                    ->accessibleDescription()
                    .contains(QStringLiteral("Tolerance shown in the game \u00B1100 ms to "
                                             "\u00B1200 ms (not used in judging)")));

        window->choose_sessions({3});
        QVERIFY(drawn.wait(wait_ms));
        QCOMPARE(hint(errors), QStringLiteral("The chosen sessions have no judged presses."));
        window->choose_sessions({});
        QCOMPARE(hint(errors), QStringLiteral("Choose one or more sessions in the list to see "
                                              "their hold errors."));
    }

    void pointers_side_by_side_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("pointers");
        QTest::addColumn<QList<qreal>>("share");
        QTest::addColumn<QList<qreal>>("mean");
        QTest::addColumn<QList<qreal>>("spread");
        QTest::addColumn<QList<qreal>>("reaction");
        // Sessions 1 and 2. Short: mouse a (-255) and b (+50), pen e (-200); the touch screen
        // made none, so it gets no bar rather than a bar of nothing.
        QTest::newRow("short") << int(Label::short_press) << QStringList{"Mouse", "Pen"}
                               << QList<qreal>{50, 100} << QList<qreal>{-103, -200}
                               << QList<qreal>{153, 0} << QList<qreal>{500, 300};
        // Long: mouse c (+150), touch d (-50), pen f (+100).
        QTest::newRow("long") << int(Label::long_press)
                              << QStringList{"Mouse", "Touch screen", "Pen"}
                              << QList<qreal>{100, 0, 100} << QList<qreal>{150, -50, 100}
                              << QList<qreal>{0, 0, 0} << QList<qreal>{500, 700, 500};
    }
    void pointers_side_by_side() {
        QFETCH(int, kind);
        QFETCH(QStringList, pointers);
        QFETCH(QList<qreal>, share);
        QFETCH(QList<qreal>, mean);
        QFETCH(QList<qreal>, spread);
        QFETCH(QList<qreal>, reaction);
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        window->choose_sessions({1, 2});
        show_tab(*window, 2);
        PointerCharts& charts = *window->pointer_charts();
        charts.set_kind(Label(kind));
        const auto drawn = [&](Figure figure) {
            return bars(*chart_view(charts, figure)->chart());
        };
        const auto values = [&](Figure figure) {
            QList<qreal> found;
            for (const auto& [name, value] : drawn(figure))
                found << value;
            return found;
        };
        const auto names = [&](Figure figure) {
            QStringList found;
            for (const auto& [name, value] : drawn(figure))
                found << name;
            return found;
        };
        QTRY_COMPARE(names(Figure::share_right), pointers);
        QCOMPARE(values(Figure::share_right), share);
        QCOMPARE(values(Figure::mean_error), mean);
        QCOMPARE(values(Figure::spread), spread);
        QCOMPARE(values(Figure::reaction), reaction);
        // Session 4: one short press on the touch screen, no long one.
        window->choose_sessions({4});
        const QStringList only_touch =
            Label(kind) == Label::short_press ? QStringList{"Touch screen"} : QStringList{};
        QTRY_COMPARE(names(Figure::mean_error), only_touch);
    }

    void over_time_per_session_and_per_day() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        show_tab(*window, 1);
        TrendCharts& trends = *window->trend_charts();
        const auto line = [&](Figure figure, Label label) {
            return series_points(*chart_view(trends, figure)->chart(),
                                 label == Label::short_press ? QStringLiteral("Short presses")
                                                             : QStringLiteral("Long presses"));
        };
        const qreal first = ms_of("2026-03-01T09:00:00.000Z");
        const qreal second = ms_of("2026-03-01T22:30:00.000Z");
        const qreal fourth = ms_of("2026-03-03T08:00:00.000Z");
        QTRY_COMPARE(line(Figure::share_right, Label::short_press),
                     QList<QPointF>({{first, 50}, {second, 100}, {fourth, 0}}));
        // Session 4 has no long press: no point, rather than a point of nothing.
        QCOMPARE(line(Figure::share_right, Label::long_press),
                 QList<QPointF>({{first, 50}, {second, 100}}));
        QCOMPARE(line(Figure::reaction, Label::short_press),
                 QList<QPointF>({{first, 500}, {second, 300}, {fourth, 1000}}));
        QCOMPARE(line(Figure::reaction, Label::long_press),
                 QList<QPointF>({{first, 600}, {second, 500}}));
        trends.set_step(TrendStep::day); // the tests run in UTC
        const qreal first_day = ms_of("2026-03-01T00:00:00.000Z");
        const qreal third_day = ms_of("2026-03-03T00:00:00.000Z");
        QTRY_COMPARE(line(Figure::share_right, Label::short_press),
                     QList<QPointF>({{first_day, 200.0 / 3}, {third_day, 0}}));
        // Short a, b, e: -255, +50, -200; long c, d, f: +150, -50, +100.
        QCOMPARE(line(Figure::mean_error, Label::short_press),
                 QList<QPointF>({{first_day, -135}, {third_day, 0}}));
        QCOMPARE(line(Figure::mean_error, Label::long_press),
                 QList<QPointF>({{first_day, 200.0 / 3}}));
    }

    void each_kind_keeps_its_own_figures() {
        // Short presses let go about 287 ms before the threshold and long ones held about 180 ms
        // past it (write_apart_record): mixed, the figures would read +24 ms and 220 ms.
        write_apart_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        QVERIFY(shows_line(
            *window,
            QStringLiteral(
                "Mean is hold \u2212 threshold. Short presses: how far below the threshold "
                "you let go; every hold below it is right. Long presses: how much longer "
                "than needed you held; every hold of at least the threshold is right. "
                "Spread: how much your holds vary (standard deviation).")));
        const auto kinds_of = [&](int row) {
            QStringList cells;
            for (int column = SessionTableModel::short_right;
                 column < SessionTableModel::column_count; ++column)
                cells << cell(*window, row, column);
            return cells;
        };
        // Newest first. Session 2: short -280 and -281, long +200.
        QCOMPARE(kinds_of(0),
                 QStringList({"100 %", "-281 ms", "1 ms", "100 %", "+200 ms", "0 ms"}));
        // Session 1: each kind within a millisecond of its mean.
        QCOMPARE(kinds_of(1),
                 QStringList({"100 %", "-287 ms", "1 ms", "100 %", "+180 ms", "1 ms"}));

        QSignalSpy drawn(window.get(), &ProgressWindow::errors_drawn);
        window->choose_sessions({1});
        QVERIFY(drawn.wait(wait_ms));
        const ErrorCharts& errors = *window->error_charts();
        QCOMPARE(summary(errors, Label::short_press),
                 QStringLiteral("Short presses: 3 presses, 100 % right, mean -287 ms, spread "
                                "1 ms"));
        QCOMPARE(summary(errors, Label::long_press),
                 QStringLiteral("Long presses: 6 presses, 100 % right, mean +180 ms, spread "
                                "1 ms"));

        window->choose_sessions({1, 2});
        show_tab(*window, 2);
        PointerCharts& pointers = *window->pointer_charts();
        pointers.set_kind(Label::long_press);
        const QList<std::pair<QString, qreal>> long_means{{"Mouse", 180}, {"Touch screen", 200}};
        QTRY_COMPARE(bars(*chart_view(pointers, Figure::mean_error)->chart()), long_means);
        pointers.set_kind(Label::short_press);
        const QList<std::pair<QString, qreal>> short_means{{"Mouse", -287}, {"Touch screen", -281}};
        QTRY_COMPARE(bars(*chart_view(pointers, Figure::mean_error)->chart()), short_means);

        show_tab(*window, 1);
        const QChart& means = *chart_view(*window->trend_charts(), Figure::mean_error)->chart();
        const qreal first = ms_of("2026-12-16T05:00:00.000Z");
        const qreal second = ms_of("2026-12-16T09:00:00.000Z");
        QTRY_COMPARE(series_points(means, kind_name(Label::short_press)),
                     QList<QPointF>({{first, -287}, {second, -280.5}}));
        QCOMPARE(series_points(means, kind_name(Label::long_press)),
                 QList<QPointF>({{first, 180}, {second, 200}}));
        const QChart& spreads = *chart_view(*window->trend_charts(), Figure::spread)->chart();
        QCOMPARE(series_points(spreads, kind_name(Label::short_press)),
                 QList<QPointF>({{first, std::sqrt(2.0 / 3.0)}, {second, 0.5}}));
        QCOMPARE(series_points(spreads, kind_name(Label::long_press)),
                 QList<QPointF>({{first, std::sqrt(2.0 / 3.0)}, {second, 0}}));
    }

    void the_right_side_of_the_threshold_is_marked_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("right_side");
        QTest::newRow("short") << int(Label::short_press)
                               << QStringLiteral("Right: let go before the threshold");
        QTest::newRow("long") << int(Label::long_press)
                              << QStringLiteral("Right: held at least the threshold");
    }
    void the_right_side_of_the_threshold_is_marked() {
        QFETCH(int, kind);
        QFETCH(QString, right_side);
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        QSignalSpy drawn(window.get(), &ProgressWindow::errors_drawn);
        window->choose_sessions({1, 2});
        QVERIFY(drawn.wait(wait_ms));
        const QChart& chart = *chart_view(*window->error_charts(), Label(kind))->chart();
        // The shading, the bars and the threshold; the tolerance is no target to draw.
        QCOMPARE(series_names(chart),
                 QStringList({right_side, kind_name(Label(kind)), QStringLiteral("Threshold")}));
        const auto [low, high] = axis_range(*chart_axis(chart, Qt::Horizontal));
        const auto [bottom, top] = axis_range(*chart_axis(chart, Qt::Vertical));
        QCOMPARE(low, -260.0);
        QCOMPARE(bottom, 0.0);
        // Below the threshold for short presses, from it up for long ones, the chart's height.
        const QList<QPointF> shaded = series_points(chart, right_side);
        QCOMPARE(shaded, Label(kind) == Label::short_press
                             ? QList<QPointF>({{low, top}, {0, top}})
                             : QList<QPointF>({{0, top}, {high, top}}));
        QCOMPARE(series_points(chart, QStringLiteral("Threshold")),
                 QList<QPointF>({{0, 0}, {0, top}}));
    }

    void every_axis_label_differs_from_the_others_data() {
        QTest::addColumn<int>("step");
        // Two sessions four hours apart on one day, the short presses' mean reaction 446 and
        // 446.5 ms: ticks a day or a millisecond apart would all read the same.
        QTest::newRow("per session") << int(TrendStep::session);
        QTest::newRow("per day") << int(TrendStep::day);
    }
    void every_axis_label_differs_from_the_others() {
        QFETCH(int, step);
        write_apart_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        window->choose_sessions({1, 2});
        show_tab(*window, 2);
        show_tab(*window, 1);
        window->trend_charts()->set_step(TrendStep(step));
        QCoreApplication::processEvents();
        show_tab(*window, 0);
        for (const QChart* chart : every_chart(*window)) {
            for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
                const QAbstractAxis* axis = chart_axis(*chart, orientation);
                QVERIFY(axis);
                QStringList labels = axis_labels(*axis);
                const QString where = chart->title() + u' ' + labels.join(u'|');
                if (qobject_cast<const QBarCategoryAxis*>(axis))
                    continue; // one group of bars, named by the legend
                QVERIFY2(labels.size() >= 2, qPrintable(where));
                QVERIFY2(labels.removeDuplicates() == 0, qPrintable(where));
            }
        }
    }

    void points_are_drawn_whole_inside_the_plot_data() {
        QTest::addColumn<int>("step");
        QTest::newRow("per session") << int(TrendStep::session);
        QTest::newRow("per day, one point") << int(TrendStep::day);
    }
    void points_are_drawn_whole_inside_the_plot() {
        QFETCH(int, step);
        write_apart_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        show_tab(*window, 1);
        window->trend_charts()->set_step(TrendStep(step));
        QCoreApplication::processEvents();
        for (const Figure figure : all_figures) {
            const QChart& chart = *chart_view(*window->trend_charts(), figure)->chart();
            const auto [left, right] = axis_range(*chart_axis(chart, Qt::Horizontal));
            const auto [bottom, top] = axis_range(*chart_axis(chart, Qt::Vertical));
            for (const Label label : all_labels) {
                const QList<QPointF> points = series_points(chart, kind_name(label));
                QVERIFY(!points.isEmpty());
                for (const QPointF& point : points) {
                    // A point on the plot's edge is cut in half by it.
                    const QString where = chart.title() + QStringLiteral(": %1, %2 in %3..%4, "
                                                                         "%5..%6")
                                                              .arg(point.x())
                                                              .arg(point.y())
                                                              .arg(left)
                                                              .arg(right)
                                                              .arg(bottom)
                                                              .arg(top);
                    QVERIFY2(left < point.x() && point.x() < right, qPrintable(where));
                    QVERIFY2(bottom < point.y() && point.y() < top, qPrintable(where));
                }
            }
        }
    }

    void switching_the_step_leaves_nothing_of_the_other() {
        // Ninety sessions: one point per session draws lines alone, one point per day marks
        // every point. Back to sessions, the screen shows what a window opened on sessions does.
        generate_record(record_path, 90, 9000, 2026);
        const auto window = open_window();
        QVERIFY(window);
        show_tab(*window, 1);
        let_paint();
        TrendCharts& trends = *window->trend_charts();
        trends.set_step(TrendStep::day);
        let_paint();
        trends.set_step(TrendStep::session);
        let_paint();

        const auto fresh = open_window();
        QVERIFY(fresh);
        show_tab(*fresh, 1);
        let_paint();
        for (const Figure figure : all_figures) {
            const QImage shown = on_screen(*window, *chart_view(trends, figure));
            QVERIFY(!shown.isNull());
            QVERIFY2(shown == on_screen(*fresh, *chart_view(*fresh->trend_charts(), figure)),
                     qPrintable(chart_view(trends, figure)->chart()->title()));
        }
    }

    void a_tool_tip_tells_the_bin_under_the_pointer_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qreal>("error_ms");
        QTest::addColumn<QString>("tip");
        // Sessions 1 and 2 in bins of 10 ms from -260.
        QTest::newRow("short -200")
            << int(Label::short_press) << -195.0 << QStringLiteral("-200 to -190 ms: 1");
        QTest::newRow("long +150")
            << int(Label::long_press) << 151.0 << QStringLiteral("150 to 160 ms: 1");
        QTest::newRow("an empty bin")
            << int(Label::long_press) << -101.0 << QStringLiteral("-110 to -100 ms: 0");
    }
    void a_tool_tip_tells_the_bin_under_the_pointer() {
        QFETCH(int, kind);
        QFETCH(qreal, error_ms);
        QFETCH(QString, tip);
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        QSignalSpy drawn(window.get(), &ProgressWindow::errors_drawn);
        window->choose_sessions({1, 2});
        QVERIFY(drawn.wait(wait_ms));
        QChartView* view = chart_view(*window->error_charts(), Label(kind));
        QChart* chart = view->chart();
        QTRY_VERIFY(chart->plotArea().width() > 0);
        const QPointF in_chart = chart->mapToPosition({error_ms, 0.5}, chart->series().at(1));
        const QPoint at = view->mapFromScene(chart->mapToScene(in_chart));
        QHelpEvent ask(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &ask);
        QTRY_COMPARE(QToolTip::text(), tip);
    }

    void the_keyboard_reaches_every_control() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        QApplication::setActiveWindow(window.get());
        show_tab(*window, 1);
        const auto buttons = window->findChildren<QPushButton*>();
        buttons.first()->setFocus();
        QList<QWidget*> reached;
        for (int step = 0; step < 30; ++step) {
            reached << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Reload, the two exports, the report, the device test, Players, Settings, in the row's
        // order; the set-aside record's button is hidden. The player chooser comes before Reload.
        // Then the filters (the dates only once their ends are on) and the chosen sessions'
        // export.
        const FilterBar* filters = window->filter_bar();
        const QList<QWidget*> expected{buttons[0],
                                       buttons[1],
                                       buttons[2],
                                       buttons[3],
                                       buttons[4],
                                       buttons[5],
                                       buttons[6],
                                       filters->from_box(),
                                       filters->to_box(),
                                       filters->difficulty_box(0),
                                       filters->difficulty_box(1),
                                       filters->difficulty_box(2),
                                       filters->pointer_box(Pointer::mouse),
                                       filters->pointer_box(Pointer::touch),
                                       filters->pointer_box(Pointer::pen),
                                       window->export_chosen_button_shown(),
                                       window->session_view(),
                                       window->chart_tabs()->tabBar(),
                                       window->trend_charts()->step_chooser(),
                                       chart_view(*window->trend_charts(), Figure::share_right),
                                       chart_view(*window->trend_charts(), Figure::mean_error),
                                       chart_view(*window->trend_charts(), Figure::spread),
                                       chart_view(*window->trend_charts(), Figure::reaction)};
        QCOMPARE(reached.mid(0, expected.size()), expected);
        // Every chart and its chooser have a name a screen reader can say, and the charts what
        // they hold.
        for (const QChartView* view : window->findChildren<QChartView*>())
            QVERIFY(!view->accessibleName().isEmpty());
        QCOMPARE(window->trend_charts()->step_chooser()->accessibleName(),
                 QStringLiteral("One point per"));
        QVERIFY(chart_view(*window->trend_charts(), Figure::share_right)
                    ->accessibleDescription()
                    .startsWith(QStringLiteral("Judged right (%): ")));
    }

    // The game notes beside the record why it stopped recording; a player never sees its
    // standard error, so the window says it above the record, with the note's time, until a
    // later game has recorded again.
    void the_games_last_problem_with_the_record_is_shown_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("English") << Language::english
                                 << QStringLiteral("The game could not keep its record on %1: %2");
        QTest::newRow("Chinese") << Language::chinese
                                 << QStringLiteral("遊戲於 %1 無法保存練習紀錄：%2");
    }
    void the_games_last_problem_with_the_record_is_shown() {
        QFETCH(Language, language);
        QFETCH(QString, sentence);
        write_small_record(record_path);
        {
            const auto window = open_window(language);
            QVERIFY(window);
            QVERIFY(!window->record_problem_line()->isVisible()); // no note, no line
        }
        const QDateTime at(QDate(2026, 3, 1), QTime(9, 41, 7, 250), Qt::UTC);
        const QString words = QStringLiteral("no practice record is kept: writing ") + record_path +
                              QStringLiteral(" failed: database or disk is full");
        QVERIFY(halvoro::note_record_problem(dir->path(), {at, words}));
        const auto window = open_window(language);
        QVERIFY(window);
        const RecordProblemLine* line = window->record_problem_line();
        QVERIFY(line->isVisible());
        const Formatter shown(texts_for(language), locale_for(language, QLocale::system()),
                              QTimeZone::systemTimeZone());
        QCOMPARE(line->text(), sentence.arg(shown.date_time(at, {}), words));
        QVERIFY2(line->text().contains(QStringLiteral("9:41")), qPrintable(line->text()));
        QCOMPARE(window->state(), ProgressWindow::State::record); // the record is shown too

        // A later game recorded, and took its note away: Reload drops the line.
        halvoro::clear_record_problem(dir->path());
        QSignalSpy shown_again(window.get(), &ProgressWindow::record_shown);
        window->reload();
        QVERIFY(!line->isVisible());
        QVERIFY(shown_again.wait(wait_ms));
        QVERIFY(!line->isVisible());
    }

    void in_chinese() {
        write_small_record(record_path);
        const auto window = open_window(Language::chinese);
        QVERIFY(window);
        QCOMPARE(window->windowTitle().toUtf8(),
                 QByteArray("Halvoro \xE7\xB7\xB4\xE7\xBF\x92\xE9\x80\xB2\xE5\xBA\xA6"));
        QCOMPARE(window->chart_tabs()->tabText(0).toUtf8(),
                 QByteArray("\xE6\x8C\x89\xE4\xBD\x8F\xE8\xAA\xA4\xE5\xB7\xAE")); // 按住誤差
        QCOMPARE(cell(*window, 0, SessionTableModel::difficulty).toUtf8(),
                 QByteArray("\xE7\xB0\xA1\xE5\x96\xAE")); // 簡單
        const QAbstractItemModel* list = window->session_view()->model();
        QCOMPARE(list->headerData(SessionTableModel::short_mean, Qt::Horizontal).toString(),
                 QStringLiteral("短按：平均"));
        QVERIFY(shows_line(*window, chinese_texts[Text::kinds_explained]));
        QVERIFY(chinese_texts[Text::kinds_explained].startsWith(
            QStringLiteral("平均為按住時間減門檻。短按：比門檻早多少放開")));
    }
};

QTEST_MAIN(TestProgressWindow)
#include "test_progress_window.moc"
