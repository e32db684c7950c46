// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/texts.h"
#include "record/device_test_store.h"

#include <QWidget>

#include <vector>

class QChartView;
class QLabel;

namespace halvoro::progress {

// The device tests' throughputs over time: a line per device, each test a point on it, and a
// line of text per device with its spread, since one test alone says little.
class DeviceChart final : public QWidget {
public:
    DeviceChart(const ProgressTexts& texts, QWidget* parent);

    void show_throughputs(const std::vector<DeviceThroughput>& tests);

private:
    const ProgressTexts& texts;
    QChartView* view = nullptr;
    QLabel* lines = nullptr;
};

// The device tests of the record at `record_path`, read without changing it; none from a record
// of a layout before the device test, or one that cannot be read.
std::vector<DeviceThroughput> read_device_tests(const QString& record_path, int record_version);

// Starts the device test program beside this one (or the one on the PATH) on its own; empty, or
// why it did not start.
QString start_device_test();

} // namespace halvoro::progress
