// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_file.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvoro {

namespace {

constexpr auto record_file_name = "practice.sqlite";
constexpr mode_t private_dir_mode = 0700;
constexpr mode_t private_file_mode = 0600;
constexpr mode_t group_and_others_bits = 077;
constexpr mode_t permission_bits = 07777;
// The smallest page SQLite writes: a database is at least one page.
constexpr off_t smallest_database_bytes = 512;
// The files SQLite keeps beside a database, moved before it so that no stray log is ever read
// into the new record.
constexpr std::array companion_suffixes{"-wal", "-journal", "-shm"};

QString errno_text(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

RecordFile unusable(QString reason) {
    return {RecordFileState::unusable, std::move(reason)};
}

// Renames without replacing anything at `to`.
bool rename_no_replace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on an existing name just the same.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    return ::unlink(from.constData()) == 0;
}

} // namespace

QString record_file_path(const QString& dir) {
    return QDir(dir).filePath(QString::fromLatin1(record_file_name));
}

std::optional<QString> make_private_dir(const QString& dir) {
    // An empty path would mean the working directory, which is no place for it.
    if (dir.isEmpty())
        return QStringLiteral("no data directory is known (is HOME set?)");
    const QString absolute = QDir::cleanPath(QDir(dir).absolutePath());
    // Each directory from the top down: only the missing ones are made, and an existing one's
    // mode is left as its owner set it.
    QString prefix;
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        prefix += QLatin1Char('/') + part;
        const QByteArray path = native(prefix);
        struct stat status {};
        if (::stat(path.constData(), &status) == 0) {
            if (!S_ISDIR(status.st_mode))
                return QStringLiteral("%1 is not a directory").arg(prefix);
            continue;
        }
        if (errno != ENOENT)
            return QStringLiteral("cannot reach %1: %2").arg(prefix, errno_text(errno));
        if (::mkdir(path.constData(), private_dir_mode) != 0 && errno != EEXIST)
            return QStringLiteral("cannot make the directory %1: %2")
                .arg(prefix, errno_text(errno));
    }
    if (::access(native(absolute).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("cannot write in %1: %2").arg(absolute, errno_text(errno));
    return std::nullopt;
}

RecordFile prepare_record_file(const QString& path) {
    const QByteArray name = native(path);
    const int fd =
        ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, private_file_mode);
    if (fd >= 0) {
        const FileDescriptor made(fd);
        // Whatever the umask took away, the owner reads and writes it.
        if (::fchmod(made.get(), private_file_mode) != 0)
            return unusable(
                QStringLiteral("cannot set the mode of %1: %2").arg(path, errno_text(errno)));
        return {RecordFileState::empty, {}};
    }
    if (errno != EEXIST)
        return unusable(QStringLiteral("cannot make %1: %2").arg(path, errno_text(errno)));

    // Judged by its status alone: opening and closing the file would drop the POSIX locks that
    // any other connection of this process holds on it.
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return unusable(QStringLiteral("cannot read %1: %2").arg(path, errno_text(errno)));
    if (!S_ISREG(status.st_mode))
        return unusable(QStringLiteral("%1 is not a regular file").arg(path));
    if ((status.st_mode & group_and_others_bits) != 0 &&
        ::chmod(name.constData(), status.st_mode & ~group_and_others_bits & permission_bits) != 0)
        return unusable(
            QStringLiteral("cannot set the mode of %1: %2").arg(path, errno_text(errno)));
    if (status.st_size == 0)
        return {RecordFileState::empty, {}};
    // Anything of a page or more SQLite judges by its header; anything shorter is no database,
    // though SQLite would take it for an empty one and write over it.
    if (status.st_size < smallest_database_bytes)
        return {RecordFileState::not_database,
                QStringLiteral("at %1 bytes it is too short to be a database").arg(status.st_size)};
    return {RecordFileState::database, {}};
}

SetAside set_aside(const QString& path, UtcTime now) {
    // Colons would trouble some file managers and archive tools: the stamp keeps to letters,
    // digits and one dot.
    const QString stamp = utc_text(now).remove(QLatin1Char('-')).remove(QLatin1Char(':'));
    const QString new_path = path + QStringLiteral(".corrupt-") + stamp;
    if (QFile::exists(new_path))
        return {{}, QStringLiteral("%1 already exists").arg(new_path)};
    for (const char* suffix : companion_suffixes) {
        const QByteArray from = native(path + QLatin1String(suffix));
        if (::access(from.constData(), F_OK) != 0)
            continue;
        if (!rename_no_replace(from, native(new_path + QLatin1String(suffix))))
            return {{},
                    QStringLiteral("cannot rename %1: %2")
                        .arg(QFile::decodeName(from), errno_text(errno))};
    }
    if (!rename_no_replace(native(path), native(new_path)))
        return {{}, QStringLiteral("cannot rename %1: %2").arg(path, errno_text(errno))};
    return {new_path, std::nullopt};
}

} // namespace halvoro
