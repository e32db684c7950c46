// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTableView>

namespace halvoro::progress::testing {

std::unique_ptr<ProgressWindow> open_window(const QString& path, Language language) {
    auto window = std::make_unique<ProgressWindow>(path, language);
    QSignalSpy shown(window.get(), &ProgressWindow::record_shown);
    QSignalSpy figures(window.get(), &ProgressWindow::figures_shown);
    QSignalSpy drawn(window.get(), &ProgressWindow::errors_drawn);
    window->show();
    if (!shown.wait(window_wait_ms))
        return nullptr;
    if (window->state() == ProgressWindow::State::record) {
        if (figures.isEmpty() && !figures.wait(window_wait_ms))
            return nullptr;
        if (drawn.isEmpty() && !drawn.wait(window_wait_ms))
            return nullptr;
    }
    return window;
}

QString cell(const ProgressWindow& window, int row, int column) {
    const QAbstractItemModel* model = window.session_view()->model();
    return model->data(model->index(row, column)).toString();
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace halvoro::progress::testing
