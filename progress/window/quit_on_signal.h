// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace halvoro::progress {

// Quits the application's event loop on SIGINT or SIGTERM, so that Ctrl-C in the terminal that
// started the window, or a desktop session ending, closes it like its close control: status 0.
// The handler only writes a byte into a pipe; the event loop reads it. One at a time.
class QuitOnSignal : public QObject {
public:
    explicit QuitOnSignal(QObject* parent);
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

private:
    QSocketNotifier* notifier = nullptr; // a child
};

} // namespace halvoro::progress
