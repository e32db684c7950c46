// SPDX-License-Identifier: GPL-3.0-or-later
// The device tests in the progress window: a line per device over time with its spread, from a
// record the device test wrote, and nothing from a record of the layout before it.
#include "progress/core/record_eraser.h"
#include "progress/core/record_file.h"
#include "progress/window/device_chart.h"
#include "progress/window/progress_window.h"
#include "record/device_test_store.h"
#include "record/record_file.h"

#include "record_fixture.h"
#include "small_record.h"
#include "window_fixture.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace halvoro::progress {

namespace {

using namespace pointing;
using namespace testing;

// A finished run by `device`: every press `spread` px past or short of its circle by turns, and
// presses `step_ms` apart, so that runs differ in throughput.
TappingRun run_by(const PointerDevice& device, double spread, std::uint64_t step_ms) {
    TappingRun run({400, 300}, Scale{4, true, 1});
    std::uint64_t clock_ms = 0;
    while (!run.finished()) {
        const QPointF to = run.targets().at(std::size_t(run.next_target()));
        QPointF at = to;
        if (run.selections_made() > 0) {
            const QPointF axis = to - run.current().selections.back().to_px;
            at += axis / std::hypot(axis.x(), axis.y()) *
                  (run.selections_made() % 2 == 0 ? spread : -spread);
        }
        run.press(at, clock_ms += step_ms, device);
    }
    return run;
}

const PointerDevice mouse{QStringLiteral("mouse"), QStringLiteral("Desk mouse")};
const PointerDevice pen{QStringLiteral("pen"), QStringLiteral("Tablet stylus")};

double save(const QString& dir, const QString& when, const TappingRun& run) {
    const SaveOutcome saved =
        save_device_test(dir, {when, QStringLiteral("en"), QStringLiteral("1"), Scale{4, true, 1}},
                         run.finished_sequences(), run.figures());
    if (!saved.test_id)
        qFatal("not saved: %s", qPrintable(saved.failure));
    return *run.figures().tp_bits_per_s;
}

} // namespace

class TestProgressDevices : public QObject {
    Q_OBJECT

private slots:
    void a_line_per_device_over_time() {
        const QTemporaryDir dir;
        const double mouse_1 =
            save(dir.path(), QStringLiteral("2026-12-01T10:00:00.000Z"), run_by(mouse, 3, 600));
        const double pen_1 =
            save(dir.path(), QStringLiteral("2026-12-02T10:00:00.000Z"), run_by(pen, 2, 450));
        const double mouse_2 =
            save(dir.path(), QStringLiteral("2026-12-03T10:00:00.000Z"), run_by(mouse, 2, 500));
        const std::vector<DeviceThroughput> tests =
            read_device_tests(record_file_path(dir.path()), record_version);
        QCOMPARE(tests.size(), std::size_t(3));

        const ProgressTexts& texts = texts_for(Language::english);
        DeviceChart chart(texts, nullptr);
        chart.show_throughputs(tests);
        QCOMPARE(line_names(chart), (QStringList{QStringLiteral("mouse (Desk mouse)"),
                                                 QStringLiteral("pen (Tablet stylus)")}));
        const auto at = [](const char* when) {
            return double(
                QDateTime::fromString(QLatin1String(when), Qt::ISODateWithMs).toMSecsSinceEpoch());
        };
        const QList<QPointF> mouse_points = line_points(chart, 0);
        QCOMPARE(mouse_points.size(), 2);
        QCOMPARE(mouse_points[0], QPointF(at("2026-12-01T10:00:00.000Z"), mouse_1));
        QCOMPARE(mouse_points[1], QPointF(at("2026-12-03T10:00:00.000Z"), mouse_2));
        QCOMPARE(line_points(chart, 1), (QList<QPointF>{{at("2026-12-02T10:00:00.000Z"), pen_1}}));
        // Each device's spread in words, rounded as the device test shows it.
        const QString low = QString::number(std::min(mouse_1, mouse_2), 'f', 1);
        const QString high = QString::number(std::max(mouse_1, mouse_2), 'f', 1);
        QVERIFY2(summary(chart).contains(
                     QStringLiteral("mouse (Desk mouse): 2 tests, %1 to %2").arg(low, high)),
                 qPrintable(summary(chart)));
    }

    void deleting_every_record_deletes_the_device_tests_too() {
        const QTemporaryDir dir;
        save(dir.path(), QStringLiteral("2026-12-01T10:00:00.000Z"), run_by(mouse, 3, 600));
        const QString path = record_file_path(dir.path());
        QCOMPARE(read_device_tests(path, record_version).size(), std::size_t(1));
        const EraseResult erased = erase_all_records(path);
        QVERIFY2(erased.ok(), qPrintable(erased.error));
        const RecordConnection connection(path);
        QVERIFY(connection.usable());
        QSqlQuery query(connection.database());
        for (const char* table : {"device_tests", "device_sequences", "device_trials"}) {
            QVERIFY(
                query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 0);
        }
    }

    void no_device_tests_say_how_to_make_one() {
        const ProgressTexts& texts = texts_for(Language::english);
        DeviceChart chart(texts, nullptr);
        chart.show_throughputs({});
        QVERIFY(line_names(chart).isEmpty());
        QCOMPARE(summary(chart), texts[Text::devices_none]);
    }

    void a_record_before_the_device_test_shows_its_sessions_and_no_devices() {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("practice.sqlite"));
        testing::write_small_record(path); // layout version 1, as the earlier game wrote it
        const auto window = testing::open_window(path);
        QVERIFY(window);
        QCOMPARE(window->state(), ProgressWindow::State::record);
        QVERIFY(line_names(*window->device_chart()).isEmpty());
        QCOMPARE(summary(*window->device_chart()),
                 texts_for(Language::english)[Text::devices_none]);
    }
};

} // namespace halvoro::progress

QTEST_MAIN(halvoro::progress::TestProgressDevices)
#include "test_progress_devices.moc"
