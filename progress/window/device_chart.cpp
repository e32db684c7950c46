// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/device_chart.h"

#include "progress/core/record_file.h"
#include "progress/window/chart_kit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QProcess>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>
#include <map>

namespace halvoro::progress {

namespace {

constexpr auto device_test_program = "halvoro-device-test";
constexpr double axis_headroom = 1.2;
constexpr double least_axis_bits_per_s = 1;
constexpr int marker_px = 8;

QString number(double value) {
    return QString::number(value, 'f', 1);
}

} // namespace

DeviceChart::DeviceChart(const ProgressTexts& texts, QWidget* parent)
    : QWidget(parent), texts(texts) {
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(texts[Text::devices_hint], this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    view = make_chart_view(texts[Text::tab_devices], this);
    layout->addWidget(view, 1);
    lines = new QLabel(this);
    lines->setWordWrap(true);
    layout->addWidget(lines);
    show_throughputs({});
}

void DeviceChart::show_throughputs(const std::vector<DeviceThroughput>& tests) {
    QChart* chart = view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    if (tests.empty()) {
        lines->setText(texts[Text::devices_none]);
        set_chart_summary(view, lines->text());
        return;
    }
    // One line per device, in the order each first appears.
    std::vector<QString> order;
    std::map<QString, std::vector<const DeviceThroughput*>> by_device;
    for (const DeviceThroughput& test : tests) {
        const QString key = test.device_kind + QStringLiteral(" (") + test.device_name + u')';
        if (!by_device.contains(key))
            order.push_back(key);
        by_device[key].push_back(&test);
    }
    auto* x_axis = new QDateTimeAxis;
    x_axis->setFormat(QStringLiteral("yyyy-MM-dd"));
    auto* y_axis = new QValueAxis;
    y_axis->setTitleText(texts[Text::devices_axis]);
    chart->addAxis(x_axis, Qt::AlignBottom);
    chart->addAxis(y_axis, Qt::AlignLeft);
    double highest = least_axis_bits_per_s;
    qint64 first_ms = std::numeric_limits<qint64>::max();
    qint64 last_ms = std::numeric_limits<qint64>::min();
    QStringList summary;
    for (const QString& key : order) {
        // A line through the tests and a marker on each: a single test is still seen.
        auto* line = new QLineSeries;
        auto* markers = new QScatterSeries;
        line->setName(key);
        markers->setMarkerSize(marker_px);
        double low = std::numeric_limits<double>::max();
        double high = 0;
        for (const DeviceThroughput* test : by_device[key]) {
            const qint64 at_ms =
                QDateTime::fromString(test->started_utc, Qt::ISODateWithMs).toMSecsSinceEpoch();
            line->append(double(at_ms), test->tp_bits_per_s);
            markers->append(double(at_ms), test->tp_bits_per_s);
            low = std::min(low, test->tp_bits_per_s);
            high = std::max(high, test->tp_bits_per_s);
            first_ms = std::min(first_ms, at_ms);
            last_ms = std::max(last_ms, at_ms);
        }
        highest = std::max(highest, high);
        for (QXYSeries* series :
             {static_cast<QXYSeries*>(line), static_cast<QXYSeries*>(markers)}) {
            chart->addSeries(series);
            series->attachAxis(x_axis);
            series->attachAxis(y_axis);
        }
        markers->setColor(line->color());
        // The markers share the line's entry in the legend.
        chart->legend()->markers(markers).constFirst()->setVisible(false);
        const DeviceThroughput* latest = by_device[key].back();
        summary << texts[Text::devices_summary]
                       .arg(latest->device_kind, latest->device_name)
                       .arg(by_device[key].size())
                       .arg(number(low), number(high), number(latest->tp_bits_per_s));
    }
    // A day either side, so that one test's point is not drawn on the frame.
    constexpr qint64 day_ms = 24LL * 60 * 60 * 1000;
    x_axis->setRange(QDateTime::fromMSecsSinceEpoch(first_ms - day_ms, Qt::UTC),
                     QDateTime::fromMSecsSinceEpoch(last_ms + day_ms, Qt::UTC));
    y_axis->setRange(0, highest * axis_headroom);
    lines->setText(summary.join(u'\n'));
    set_chart_summary(view, lines->text());
}

std::vector<DeviceThroughput> read_device_tests(const QString& record_path, int version) {
    if (version < first_version_with_device_tests)
        return {};
    const RecordConnection connection(record_path);
    if (!connection.usable())
        return {};
    return read_device_throughputs(connection.database(), nullptr);
}

QString start_device_test() {
    const QString beside = QDir(QCoreApplication::applicationDirPath())
                               .filePath(QLatin1StringView(device_test_program));
    const QString program =
        QFileInfo(beside).isExecutable() ? beside : QString::fromLatin1(device_test_program);
    QString failure;
    QProcess process;
    process.setProgram(program);
    if (!process.startDetached())
        failure = process.errorString();
    return failure;
}

} // namespace halvoro::progress
