// SPDX-License-Identifier: GPL-3.0-or-later
// The one main of the Qt benchmarks: a QApplication on the offscreen platform (unless another is
// asked for), then Google Benchmark's usual run.
#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

// The offscreen platform warns at every window shown; the tables read better without it.
QtMessageHandler qt_handler = nullptr;
void drop_offscreen_warning(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (!message.contains(QLatin1StringView("propagateSizeHints")))
        qt_handler(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qt_handler = qInstallMessageHandler(drop_offscreen_warning);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
