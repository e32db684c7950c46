// SPDX-License-Identifier: GPL-3.0-or-later
// The window's filters (days, difficulties, pointers) on the list, the status line, the charts,
// the press map, the exports and the report, added up by hand from the small record
// (small_record.h); and where the chosen sessions' presses land.
#include "progress/core/record_file.h"
#include "progress/core/report_data.h"
#include "progress/window/filter_bar.h"
#include "progress/window/press_map_page.h"
#include "progress/window/progress_window.h"
#include "progress/window/session_table.h"

#include "small_record.h"
#include "window_fixture.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

// Each test opens a window on one small record written once for the whole run, sets a choice
// through the filter bar and compares what the window then shows with sums done by hand. The
// choice and the chosen sessions go in through two helpers that return once the press maps are
// drawn, so the checks after them read settled figures. The list is read through its sort proxy,
// while charts, captions and exported files are read as the window made them. Every test opens a
// window of its own, so no filter carries over to the next.
Q_DECLARE_METATYPE(SessionChoice)

namespace {

// The flags fill `pointers` in the order mouse, touch screen, pen, and days and difficulties keep
// their defaults. Filtering with the result therefore also lifts any earlier limit on days or
// difficulty.
SessionChoice only(bool mouse, bool touch, bool pen) {
    SessionChoice choice;
    choice.pointers = {mouse, touch, pen};
    return choice;
}

// A null end leaves that side of the range at its default. The strings must be ISO dates such as
// 2026-03-02; QDate turns anything else into an invalid date without reporting an error.
SessionChoice days(const char* from, const char* to) {
    SessionChoice choice;
    if (from != nullptr)
        choice.from = QDate::fromString(QLatin1StringView(from), Qt::ISODate);
    if (to != nullptr)
        choice.to = QDate::fromString(QLatin1StringView(to), Qt::ISODate);
    return choice;
}

// The ids the list shows, as sorted (newest first).
QList<qint64> listed_ids(const ProgressWindow& window) {
    QList<qint64> ids;
    const QAbstractItemModel& model = *window.session_view()->model();
    // The casts are unchecked: they rely on the view holding a proxy that sits directly on a
    // SessionTableModel.
    const auto* source = static_cast<const SessionTableModel*>(
        static_cast<const QAbstractProxyModel*>(&model)->sourceModel());
    for (int row = 0; row < model.rowCount(); ++row) {
        // A proxy row is a place in the sorted list, not in sessions(), so it has to be mapped
        // back before it can index the sessions.
        const QModelIndex index =
            static_cast<const QAbstractProxyModel*>(&model)->mapToSource(model.index(row, 0));
        ids << source->sessions()[std::size_t(index.row())].id;
    }
    return ids;
}

// A raw figure of the list's row that shows session `id`.
QVariant figure(const ProgressWindow& window, qint64 id, int column) {
    const QAbstractItemModel& model = *window.session_view()->model();
    const QList<qint64> ids = listed_ids(window);
    const int row = int(ids.indexOf(id));
    return row < 0 ? QVariant() : model.index(row, column).data(SessionTableModel::sort_role);
}

} // namespace

class TestProgressWindowFilters : public QObject {
    Q_OBJECT

private:
    // Holds the record and every exported file. It is a member so that the directory lasts as long
    // as the tests, and it is removed with the test object.
    QTemporaryDir dir;
    QString record_path;

    // Sets the filters as the player would, and waits for the charts they change.
    static void filter(ProgressWindow& window, const SessionChoice& choice) {
        // The spy has to exist before the choice is set. The maps may be drawn during set_choice()
        // or later from the event loop, so the count is looked at first and wait() is used only if
        // nothing has come.
        QSignalSpy drawn(&window, &ProgressWindow::press_maps_drawn);
        window.filter_bar()->set_choice(choice);
        QVERIFY(drawn.count() > 0 || drawn.wait(window_wait_ms));
    }
    // Replaces the chosen sessions and waits in the same way as filter(). It returns void because
    // a failing QVERIFY leaves by a plain return, which by default ends only this helper and not
    // the test that called it.
    static void choose(ProgressWindow& window, const std::vector<qint64>& ids) {
        QSignalSpy drawn(&window, &ProgressWindow::press_maps_drawn);
        window.choose_sessions(ids);
        QVERIFY(drawn.count() > 0 || drawn.wait(window_wait_ms));
    }

private slots:
    // Qt Test runs this once before the other tests. The time zone is set before any window
    // exists, so that a session falls on the same day wherever the tests run.
    void initTestCase() {
        // The window's days are the local time zone's.
        qputenv("TZ", "UTC");
        // Makes the C library take up the new TZ at once instead of a zone it may already have
        // read.
        tzset();
        QVERIFY(dir.isValid());
        record_path = dir.filePath(QStringLiteral("practice.sqlite"));
        write_small_record(record_path);
    }

    // Qt Test calls this for the test of the same name without `_data`, then runs that test once
    // per row. The column names and types must match its QFETCH lines.
    void the_filters_narrow_the_list_and_the_status_line_data() {
        // A column's type must be known to the meta-type system, hence the declaration of
        // SessionChoice at the top.
        QTest::addColumn<SessionChoice>("choice");
        QTest::addColumn<QList<qint64>>("listed");
        QTest::addColumn<QString>("counts");
        // Whether the chosen session (the newest listed, 4 while it is) has presses to map.
        QTest::addColumn<bool>("maps");
        QTest::newRow("none") << SessionChoice{} << QList<qint64>{4, 3, 2, 1}
                              << QStringLiteral("4 sessions, 7 presses") << true;
        // Sessions stay listed: the pointers choose presses.
        QTest::newRow("the pen") << only(false, false, true) << QList<qint64>{4, 3, 2, 1}
                                 << QStringLiteral("4 sessions, 2 presses") << false;
        // Only session 2 is hard. Its presses are e and f, which gives the 2.
        SessionChoice hard;
        hard.difficulties = {QStringLiteral("hard")};
        QTest::newRow("hard") << hard << QList<qint64>{2} << QStringLiteral("1 sessions, 2 presses")
                              << true;
        // Session 3 has no presses, so the single press counted here is session 4's, made on the
        // touch screen.
        QTest::newRow("from 2 March") << days("2026-03-02", nullptr) << QList<qint64>{4, 3}
                                      << QStringLiteral("2 sessions, 1 presses") << true;
        // Both limits apply together. Of the two sessions left only d, in session 1, was a touch;
        // session 2 is the newest listed and used only the pen, so there is nothing to map.
        SessionChoice first_day_touch = days(nullptr, "2026-03-01");
        first_day_touch.pointers = {false, true, false};
        QTest::newRow("to 1 March, touch screen")
            << first_day_touch << QList<qint64>{2, 1} << QStringLiteral("2 sessions, 1 presses")
            << false;
        // The 3 presses are a, b and c of session 1. The newest listed session is 4, whose one
        // press was a touch, so no map is shown.
        SessionChoice mouse_not_hard = only(true, false, false);
        mouse_not_hard.difficulties = {QStringLiteral("easy"), QStringLiteral("normal")};
        QTest::newRow("easy and normal, mouse") << mouse_not_hard << QList<qint64>{4, 3, 1}
                                                << QStringLiteral("3 sessions, 3 presses") << false;
        QTest::newRow("days without sessions")
            << days("2026-04-01", "2026-04-30") << QList<qint64>{}
            << QStringLiteral("0 sessions, 0 presses") << false;
    }
    void the_filters_narrow_the_list_and_the_status_line() {
        QFETCH(SessionChoice, choice);
        QFETCH(QList<qint64>, listed);
        QFETCH(QString, counts);
        QFETCH(bool, maps);
        const auto window = open_window(record_path);
        QVERIFY(window);
        filter(*window, choice);
        // Reading the choice back shows that the bar took every part of it and changed none.
        QCOMPARE(window->filter_bar()->choice(), choice);
        QCOMPARE(listed_ids(*window), listed);
        QCOMPARE(status_text(*window), counts + QStringLiteral(" in ") + record_path);
        // isVisibleTo() asks whether the note would show if the window did, so the answer doesn't
        // depend on the state of the window itself. The note belongs to choices that leave a
        // pointer out; days and difficulties alone don't bring it up.
        QCOMPARE(window->pointer_note()->isVisibleTo(window.get()), !choice.every_pointer());
        QCOMPARE(window->press_map_page()->maps_shown(), maps);
    }

    // Session 1 made a (short -255, right) and b (short +50, wrong) and c (long +150, right) with
    // the mouse, d (long -50, wrong) on the touch screen.
    void a_pointer_filter_counts_only_its_presses() {
        const auto window = open_window(record_path);
        QVERIFY(window);
        // The count before any filter, a to d, so that the 3 below is known to come from the
        // filter.
        QCOMPARE(figure(*window, 1, SessionTableModel::presses).toLongLong(), qint64(4));
        filter(*window, only(true, false, false));
        QCOMPARE(figure(*window, 1, SessionTableModel::presses).toLongLong(), qint64(3));
        // Of the short presses a was right and b wrong, so 1 / 2. Their mean is (-255 + 50) / 2 =
        // -102.5, and c is the only long press left.
        QCOMPARE(figure(*window, 1, SessionTableModel::short_right).toDouble(), 0.5);
        QCOMPARE(figure(*window, 1, SessionTableModel::short_mean).toDouble(), -102.5);
        QCOMPARE(figure(*window, 1, SessionTableModel::long_right).toDouble(), 1.0);
        QCOMPARE(figure(*window, 1, SessionTableModel::long_mean).toDouble(), 150.0);
        QCOMPARE(cell(*window, int(listed_ids(*window).indexOf(1)), SessionTableModel::pointers),
                 QStringLiteral("Mouse"));
        QCOMPARE(window->pointer_note()->text(),
                 QStringLiteral("Every figure counts only the presses made with: Mouse."));
        filter(*window, only(false, true, true));
        // Only d is left. This count also shows that session 1 is still listed, without which the
        // 0.0 below could come from a missing row.
        QCOMPARE(figure(*window, 1, SessionTableModel::presses).toLongLong(), qint64(1));
        QCOMPARE(figure(*window, 1, SessionTableModel::long_right).toDouble(), 0.0);
        QCOMPARE(window->pointer_note()->text(),
                 QStringLiteral("Every figure counts only the presses made with: Touch screen, "
                                "Pen."));
        // The last pointer on stays on: none would show nothing.
        filter(*window, only(false, false, true));
        // The box of the only pointer left is disabled so that it can't be switched off, while the
        // others stay enabled so that one can be added.
        QVERIFY(!window->filter_bar()->pointer_box(Pointer::pen)->isEnabled());
        QVERIFY(window->filter_bar()->pointer_box(Pointer::mouse)->isEnabled());
    }

    // Sessions 1 and 2 with the touch screen and the pen: short e (pen, -200, right); long d
    // (touch, -50, wrong) and f (pen, +100, right). Where they began: d (12, -9), e (1, 1),
    // f (-2, 5); their movement while held 12, 0.25 and 7.75 px.
    void the_charts_and_the_press_map_follow_the_filters() {
        const auto window = open_window(record_path);
        QVERIFY(window);
        // A window starts with its newest session chosen, so sessions 1 and 2 have to be chosen
        // here. The choice stays through both filters below.
        choose(*window, {1, 2});
        // filter() waits for the press maps alone. The error charts have a signal of their own, so
        // this spy is set up before the filter changes.
        QSignalSpy errors(window.get(), &ProgressWindow::errors_drawn);
        filter(*window, only(false, true, true));
        QVERIFY(errors.count() > 0 || errors.wait(window_wait_ms));
        QCOMPARE(summary(*window->error_charts(), Label::short_press),
                 QStringLiteral("Short presses: 1 presses, 100 % right, mean -200 ms, spread "
                                "0 ms"));
        // d and f give a mean of (-50 + 100) / 2 = 25. Each lies 75 from it, and the spread
        // divides by the number of presses, so it is 75; dividing by one less would give about
        // 106.
        QCOMPARE(summary(*window->error_charts(), Label::long_press),
                 QStringLiteral("Long presses: 2 presses, 50 % right, mean +25 ms, spread "
                                "75 ms"));
        const PressMapPage& page = *window->press_map_page();
        QVERIFY(page.maps_shown());
        QCOMPARE(page.figures().maps[index_of(Pointer::mouse)].presses, qint64(0));
        QCOMPARE(page.figures().maps[index_of(Pointer::touch)].points,
                 (std::vector<PressPoint>{{12, -9, 1}}));
        // The points are compared in order: f's (-2, 5) comes before e's (1, 1).
        QCOMPARE(page.figures().maps[index_of(Pointer::pen)].points,
                 (std::vector<PressPoint>{{-2, 5, 1}, {1, 1, 1}}));
        // Mean (-1, 6) / 2 px, in radii of 40 px.
        QCOMPARE(page.caption(Pointer::pen),
                 QStringLiteral("Pen: 2 presses, mean -0.01 right, +0.08 down (circle radius 1)"));
        // d began at (12, -9): 12 / 40 = 0.30 and -9 / 40 = -0.225, shown as -0.23. A negative
        // figure down means above the centre.
        QCOMPARE(page.caption(Pointer::touch),
                 QStringLiteral("Touch screen: 1 presses, mean +0.30 right, -0.23 down (circle "
                                "radius 1)"));
        QVERIFY(!page.map_view(Pointer::mouse)->isVisibleTo(&page));
        // Only the end of the text is compared, the part on long presses: (12 + 7.75) / 2 = 9.875,
        // shown as 9.9.
        QVERIFY2(
            page.stray_text().endsWith(QStringLiteral("long presses: mean 9.9 px, most 12.0 px")),
            qPrintable(page.stray_text()));
        // Each session's long presses: session 1's d alone (12), session 2's f (7.75).
        window->chart_tabs()->setCurrentWidget(window->press_map_page());
        const auto* line =
            static_cast<const QLineSeries*>(page.stray_chart()->chart()->series().at(0));
        // Keeps the event loop running until the line has its two points. If they never come the
        // test ends here, so at(0) and at(1) below are not reached on a shorter list.
        QTRY_COMPARE(line->points().size(), qsizetype(2));
        QCOMPARE(line->points().at(0).y(), 12.0);
        QCOMPARE(line->points().at(1).y(), 7.75);

        // The mouse alone: session 1's a, b, c; session 2 made none.
        filter(*window, only(true, false, false));
        QCOMPARE(page.figures().maps[index_of(Pointer::mouse)].presses, qint64(3));
        QCOMPARE(page.figures().maps[index_of(Pointer::pen)].presses, qint64(0));
        QVERIFY(page.map_view(Pointer::mouse)->isVisibleTo(&page));
    }

    void choices_outlive_reload() {
        const auto window = open_window(record_path);
        QVERIFY(window);
        SessionChoice choice = only(false, false, true);
        choice.from = QDate(2026, 3, 1);
        filter(*window, choice);
        // Made after the filter has settled, so that it listens for the figures of the reload.
        QSignalSpy shown(window.get(), &ProgressWindow::figures_shown);
        window->reload();
        QVERIFY(shown.wait(window_wait_ms));
        QCOMPARE(window->filter_bar()->choice(), choice);
        // All four sessions fall on or after 1 March, and the 2 presses are the pen's, e and f.
        QCOMPARE(status_text(*window), QStringLiteral("4 sessions, 2 presses in ") + record_path);
    }

    void the_exports_follow_the_filters() {
        const auto window = open_window(record_path);
        QVERIFY(window);
        SessionChoice hard;
        hard.difficulties = {QStringLiteral("hard")};
        filter(*window, hard);
        // Each call has its own spy, so first() is the answer to this export. A failed or late
        // save gives a text no export contains, and the comparison fails with a message that tells
        // why.
        const auto export_to = [&](const QString& name, CsvTable table, bool chosen_only) {
            const QString target = dir.filePath(name);
            QSignalSpy saved(window.get(), &ProgressWindow::csv_saved);
            window->export_csv_to(target, table, chosen_only);
            return saved.wait(window_wait_ms) && saved.first().first().toBool()
                       ? read_all(target)
                       : QByteArray("(not saved)");
        };
        // The UTF-8 byte order mark, which the exported files begin with and the expected rows
        // leave out.
        const QByteArray mark("\xEF\xBB\xBF");
        QCOMPARE(export_to(QStringLiteral("hard.csv"), CsvTable::presses, false),
                 mark + rows_of(small_record_csv, {5, 6}));
        QCOMPARE(export_to(QStringLiteral("hard-sessions.csv"), CsvTable::sessions, false),
                 mark + rows_of(small_sessions_csv, {2}));
        // The chosen sessions alone, and of them the presses the filters take.
        filter(*window, only(false, true, false));
        // The touch filter has replaced the hard one, so session 1 gives only d (row 4) and
        // session 4 its single press (row 7).
        choose(*window, {1, 4});
        QVERIFY(window->export_chosen_button_shown()->isEnabled());
        QCOMPARE(export_to(QStringLiteral("chosen.csv"), CsvTable::presses, true),
                 mark + rows_of(small_record_csv, {4, 7}));
    }

    void the_report_takes_the_windows_choice() {
        const auto window = open_window(record_path);
        QVERIFY(window);
        SessionChoice choice = only(false, false, true);
        choice.to = QDate(2026, 3, 2);
        filter(*window, choice);
        const ReportScope scope = window->report_scope();
        QCOMPARE(scope.choice, choice);
        const RecordConnection record(record_path);
        // The report is gathered straight from the record with the window's scope. UTC is passed
        // so that its days are cut where the window cuts them.
        const GatheredReport report = gather_report(record.database(), scope, QTimeZone::utc());
        // Session 4 is later than 2 March. Sessions 1 and 3 count although neither has a pen
        // press, since pointers choose presses and not sessions; the totals below are e and f.
        QCOMPARE(report.data.sessions.size(), std::size_t(3)); // 1, 2 and 3
        QCOMPARE(report.data.totals[index_of(Label::short_press)].presses, qint64(1));
        QCOMPARE(report.data.totals[index_of(Label::long_press)].presses, qint64(1));
    }

    void in_chinese() {
        const auto window = open_window(record_path, Language::chinese);
        QVERIFY(window);
        QCOMPARE(window->filter_bar()->from_box()->text(), QStringLiteral("從"));
        QCOMPARE(window->filter_bar()->pointer_box(Pointer::pen)->text(), QStringLiteral("觸控筆"));
        QCOMPARE(window->export_chosen_button_shown()->text(), QStringLiteral("匯出所選練習…"));
        filter(*window, only(true, false, false));
        // The sentence and the pointer's name inside it must both be in the window's language.
        QCOMPARE(window->pointer_note()->text(),
                 QStringLiteral("所有數據只計算以這些裝置所做的按壓：滑鼠。"));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestProgressWindowFilters)
#include "test_progress_window_filters.moc"
