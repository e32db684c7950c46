// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whole files written and read back in one call, and a working directory of a case's own: what
// the cases lay out around the game before they start it.
#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace halvoro::kit {

// Writes `bytes` as the whole of `path`; false when it could not be opened or written whole.
inline bool write_file(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), bytes.size()) == bytes.size();
}

// The whole of `path`, or `unreadable` when it cannot be opened.
inline QByteArray read_all(const QString& path, const QByteArray& unreadable = {}) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : unreadable;
}

// Permission bits do not bind root: a case that needs a file it cannot read cannot be built then.
inline bool running_as_root() {
    return geteuid() == 0;
}

// A fresh, empty working directory for one case; the previous one is current again when it goes.
class WorkingDir {
public:
    WorkingDir() : entered(dir.isValid() && QDir::setCurrent(dir.path())) {}
    ~WorkingDir() { QDir::setCurrent(previous); }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

    QString path() const { return dir.path(); }
    QString file(const QString& name) const { return dir.filePath(name); }

private:
    const QString previous = QDir::currentPath();
    QTemporaryDir dir;

public:
    // Whether the directory was made and made current.
    const bool entered;
};

// Gives each case of a test a fresh, empty working directory: entered in its init(), left in its
// cleanup().
class WorkingDirPerCase {
public:
    [[nodiscard]] bool enter() {
        current = std::make_unique<WorkingDir>();
        return current->entered;
    }
    void leave() { current.reset(); }
    QString path() const { return current ? current->path() : QString(); }

private:
    std::unique_ptr<WorkingDir> current;
};

} // namespace halvoro::kit
