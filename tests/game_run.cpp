// SPDX-License-Identifier: GPL-3.0-or-later
#include "game_run.h"

#include "file_kit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

namespace halvoro {

namespace {

const QString game_program = QStringLiteral(HALVORO_GAME_PATH);
const QString game_music = QStringLiteral(HALVORO_SOURCE_DIR "/assets/bgm.mp3");
const QString leak_suppressions = QStringLiteral(HALVORO_SOURCE_DIR "/tests/lsan.supp");

using kit::write_file;

// The largest size an ID3v2 tag can claim.
constexpr quint32 slow_tag_bytes = (1u << 28) - 1;

// An MP3 whose leading tag claims 256 MB: the library reads through all of it before the first
// frame, which holds the worker in the load for a long while. The file is sparse, so it costs
// next to no disk.
bool write_slow_music(const QString& path) {
    QFile music(game_music);
    QFile file(path);
    if (!music.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
        return false;
    QByteArray header("ID3\x04\x00\x00", 6);
    for (const int shift : {21, 14, 7, 0}) // a "syncsafe" size: seven bits to a byte
        header.append(static_cast<char>((slow_tag_bytes >> shift) & 0x7fu));
    const QByteArray frames = music.readAll();
    return file.write(header) == header.size() && file.seek(header.size() + slow_tag_bytes) &&
           file.write(frames) == frames.size();
}

bool lay_out_music(Moment moment, const QString& path) {
    switch (moment) {
    case Moment::bar:
        return QFile::copy(game_music, path);
    case Moment::music_load:
        return write_slow_music(path);
    case Moment::worker_sleep:
        // Its failure line tells the test that the worker has left the music behind.
        return write_file(path, "no music in here\n");
    }
    return false;
}

} // namespace

GameRun::GameRun(Moment moment, const QProcessEnvironment& platform) {
    const QString program = beside.filePath(QStringLiteral("halvoro"));
    ready = QFile::link(game_program, program) &&
            write_file(work.filePath(QStringLiteral("lang.json")), R"({"lang": "en"})") &&
            lay_out_music(moment, beside.filePath(QStringLiteral("bgm.mp3")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(platform);
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    if (!environment.contains(QStringLiteral("LSAN_OPTIONS")))
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           QStringLiteral("suppressions=") + leak_suppressions);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work.path());
    // As from a terminal: whatever this test inherited (a background job ignores SIGINT),
    // the game starts with both signals at their defaults and none blocked.
    process.setChildProcessModifier([] {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    });
    if (ready)
        process.start(program, {});
}

GameRun::~GameRun() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

QStringList GameRun::thread_names() const {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(process.processId()));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromLocal8Bit(comm.readAll()).trimmed();
    }
    return names;
}

bool GameRun::audio_open() const {
    return !thread_names().filter(QRegularExpression(QStringLiteral("^SDLAudio"))).isEmpty();
}

qint64 GameRun::music_offset() const {
    const QString music = QFileInfo(beside.filePath(QStringLiteral("bgm.mp3"))).canonicalFilePath();
    const QString process_dir = QStringLiteral("/proc/%1/").arg(process.processId());
    const QDir fds(process_dir + QStringLiteral("fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != music)
            continue;
        QFile info(process_dir + QStringLiteral("fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("pos:"))
                return line.mid(4).trimmed().toLongLong();
        }
    }
    return -1;
}
bool GameRun::inside_the_slow_load() const {
    const qint64 offset = music_offset();
    return offset >= 0 && offset < slow_tag_bytes;
}

bool GameRun::signal_in(const char* field, int signal) const {
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return (line.mid(prefix.size()).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) &
                   1u;
    }
    return false;
}

bool GameRun::signal_at_default(int signal) const {
    return !signal_in("SigCgt", signal) && !signal_in("SigIgn", signal);
}

QByteArray GameRun::printed() {
    out += process.readAllStandardOutput();
    return out;
}

void reach(GameRun& run, Moment moment) {
    QVERIFY(run.ready);
    QVERIFY(run.process.waitForStarted(reach_patience_ms));
    QTRY_VERIFY_WITH_TIMEOUT(run.audio_open(), reach_patience_ms);
    switch (moment) {
    case Moment::bar:
        QCOMPARE(run.music_offset(), -1); // the worker has not yet begun
        return;
    case Moment::music_load:
        QTRY_VERIFY_WITH_TIMEOUT(run.inside_the_slow_load(), reach_patience_ms);
        return;
    case Moment::worker_sleep:
        // Written at the end of the music's start, right before the worker's sleep.
        QTRY_VERIFY_WITH_TIMEOUT(run.printed().endsWith('\n'), reach_patience_ms);
        QVERIFY(run.printed().startsWith(QByteArray("播放音樂失敗: ")));
        return;
    }
}

QProcessEnvironment offscreen_platform() {
    QProcessEnvironment platform;
    platform.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return platform;
}

} // namespace halvoro
