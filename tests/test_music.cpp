// SPDX-License-Identifier: GPL-3.0-or-later
// The music through the real SDL2_mixer: the game's own loop plays with nothing written, a file
// that is not audio writes the one failure line, a missing one writes nothing, and a machine with
// no audio device at all still goes on.
#include "app/music.h"

#include "game_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace halvoro;

namespace {

// Run with this flag and a path, the test program opens the output and plays the file as the game
// does, then ends: how a case gets a process whose audio driver it chooses.
constexpr char play_once_flag[] = "--play-once";
constexpr int child_patience_ms = 30'000;

const QString game_music = QStringLiteral(HALVORO_SOURCE_DIR "/assets/bgm.mp3");
const QString game_picture = QStringLiteral(HALVORO_SOURCE_DIR "/assets/GAMEjpg.png");

QByteArray failure_line(const QByteArray& error) {
    return QByteArray("播放音樂失敗:") + ' ' + error + '\n';
}

// Sends standard output into a file for as long as it lives; `text` gives what was written.
class StdoutCapture {
public:
    StdoutCapture() {
        if (!file.open())
            qFatal("cannot open a file for standard output");
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        dup2(file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }

    QByteArray text() {
        restore();
        QFile written(file.fileName());
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("<unreadable>");
    }

private:
    void restore() {
        if (saved < 0)
            return;
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
    }

    QTemporaryFile file;
    int saved = -1;
};

bool copy_of(const QString& source, const QString& path) {
    return QFile::copy(source, path);
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An audio library that fails every start with a known text, and counts the attempts.
class FailingMusic final : public Music {
public:
    void open_output() override {}
    std::optional<std::string> play_looping(const QByteArray&, int) override {
        ++attempts;
        return "the decoder gave up";
    }
    void resume() override {}
    void close_output() override {}
    int attempts = 0;
};

// The device the output opened, found as the game finds it; 0 when none is open.
SDL_AudioDeviceID open_device() {
    constexpr SDL_AudioDeviceID most_device_ids = 16;
    for (SDL_AudioDeviceID id = 1; id <= most_device_ids; ++id) {
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED)
            return id;
    }
    return 0;
}

// SDL's audio threads in this process: the one that feeds the device, and any device watcher.
int audio_threads() {
    int found = 0;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile comm(tasks.next() + QStringLiteral("/comm"));
        // A file of /proc tells no size, so it is read by lines.
        if (comm.open(QIODevice::ReadOnly) && comm.readLine().startsWith("SDL"))
            ++found;
    }
    return found;
}

bool output_open() {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

int play_once(const char* path) {
    const std::shared_ptr<Music> music = make_sdl_music();
    music->open_output();
    play_bgm(*music, QByteArray(path));
    return 0;
}

} // namespace

class TestMusic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Whatever the machine has, these cases play into nothing.
        qputenv("SDL_AUDIODRIVER", "dummy");
    }

    // Each case opens the output as the game does at start, and closes what it left open.
    void init() {
        music = make_sdl_music();
        music->open_output();
        QVERIFY2(output_open(), Mix_GetError());
    }
    void cleanup() {
        music->close_output();
        SDL_ClearError();
    }

    void the_output_opens_paused() {
        const SDL_AudioDeviceID device = open_device();
        QVERIFY(device != 0);
        QCOMPARE(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PAUSED);
    }

    void with_nothing_to_play_the_output_closes_and_its_threads_end_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("lines");
        QTest::newRow("no file") << "none" << 0;
        QTest::newRow("a file that is not audio") << "text" << 1;
    }
    void with_nothing_to_play_the_output_closes_and_its_threads_end() {
        QFETCH(QString, kind);
        QFETCH(int, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bgm.mp3"));
        if (kind == u"text")
            QVERIFY(write_file(path, "these are words, not music\n"));
        // The paused output keeps its thread with the dummy driver; it names itself once it runs.
        QTRY_VERIFY(audio_threads() > 0);
        StdoutCapture output;
        play_bgm(*music, QFile::encodeName(path));
        QCOMPARE(output.text().count('\n'), lines);
        QVERIFY(!output_open());
        QCOMPARE(open_device(), SDL_AudioDeviceID(0));
        QCOMPARE(audio_threads(), 0);
    }

    void play_bgm_lets_the_output_play_only_music_that_started_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("failure"); // the error text, or none when empty
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("lines");
        const QStringList play{QStringLiteral("play_looping"), QStringLiteral("resume")};
        const QStringList fail{QStringLiteral("play_looping"), QStringLiteral("close_output")};
        const QStringList none{QStringLiteral("close_output")};
        QTest::newRow("music that plays") << game_music << QString() << play << 0;
        QTest::newRow("music that fails")
            << game_music << QStringLiteral("no decoder") << fail << 1;
        QTest::newRow("no music file")
            << QStringLiteral("/nonexistent/bgm.mp3") << QString() << none << 0;
        QTest::newRow("a directory")
            << QStringLiteral(HALVORO_SOURCE_DIR "/assets") << QString() << none << 0;
    }
    void play_bgm_lets_the_output_play_only_music_that_started() {
        QFETCH(QString, file);
        QFETCH(QString, failure);
        QFETCH(QStringList, steps);
        QFETCH(int, lines);
        RecordingMusic recording;
        if (!failure.isEmpty())
            recording.failure = failure.toStdString();
        StdoutCapture output;
        play_bgm(recording, QFile::encodeName(file));
        QCOMPARE(recording.steps, steps);
        QCOMPARE(output.text().count('\n'), lines);
    }

    void a_file_that_is_not_audio_writes_one_failure_line_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("copied_from");
        QTest::newRow("text") << QByteArray("these are words, not music\n") << QString();
        QTest::newRow("an empty file") << QByteArray("") << QString();
        QTest::newRow("zeros") << QByteArray(64 * 1024, '\0') << QString();
        QTest::newRow("a picture") << QByteArray() << game_picture;
    }
    void a_file_that_is_not_audio_writes_one_failure_line() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, copied_from);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bgm.mp3"));
        QVERIFY(copied_from.isEmpty() ? write_file(path, bytes) : copy_of(copied_from, path));

        StdoutCapture output;
        play_bgm(*music, QFile::encodeName(path));
        const QByteArray written = output.text();
        // SDL keeps the error of the failed step until something else sets one.
        const QByteArray error = Mix_GetError();
        QVERIFY(!error.isEmpty());
        QCOMPARE(written, failure_line(error));
        QCOMPARE(Mix_PlayingMusic(), 0);
    }

    void a_failure_is_written_once_and_never_retried() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bgm.mp3"));
        QVERIFY(write_file(path, "ID3"));
        FailingMusic failing;
        StdoutCapture output;
        play_bgm(failing, QFile::encodeName(path));
        QCOMPARE(output.text(), failure_line("the decoder gave up"));
        QCOMPARE(failing.attempts, 1);
    }

    void a_missing_file_or_a_directory_writes_nothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no file") << "none";
        QTest::newRow("a directory named bgm.mp3") << "directory";
        QTest::newRow("a dangling symbolic link") << "dangling";
    }
    void a_missing_file_or_a_directory_writes_nothing() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bgm.mp3"));
        if (kind == u"directory")
            QVERIFY(QDir().mkpath(path));
        if (kind == u"dangling")
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.mp3")), path));

        StdoutCapture output;
        play_bgm(*music, QFile::encodeName(path));
        QCOMPARE(output.text(), QByteArray());
        QCOMPARE(Mix_PlayingMusic(), 0);
    }

    void with_no_audio_device_the_game_goes_on_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("lines");
        // The output never opened, so even the game's own music cannot load: one failure line.
        QTest::newRow("the game's music") << game_music << 1;
        QTest::newRow("no music file") << QStringLiteral("/nonexistent/bgm.mp3") << 0;
    }
    void with_no_audio_device_the_game_goes_on() {
        QFETCH(QString, file);
        QFETCH(int, lines);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("no-such-driver"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(play_once_flag), file});
        QVERIFY(child.waitForFinished(child_patience_ms));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QByteArray written = child.readAllStandardOutput();
        QCOMPARE(written.count('\n'), lines);
        if (lines == 1) {
            const QByteArray start = failure_line({}).chopped(1);
            QVERIFY2(written.startsWith(start) && written.size() > start.size() + 1,
                     written.constData());
            qInfo("with no audio device: %s", written.trimmed().constData());
        }
    }

    // Last, as in the game: the music then plays on to the end of the process, and SDL_mixer
    // keeps hold of it.
    void the_games_music_loops_at_half_volume_with_nothing_written() {
        const SDL_AudioDeviceID device = open_device();
        QCOMPARE(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PAUSED);
        StdoutCapture output;
        play_bgm(*music, QFile::encodeName(game_music));
        QCOMPARE(output.text(), QByteArray());
        QCOMPARE(Mix_PlayingMusic(), 1);
        QCOMPARE(Mix_VolumeMusic(-1), 64);
        QCOMPARE(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
    }

private:
    std::shared_ptr<Music> music;
};

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], play_once_flag) == 0)
        return play_once(argv[2]);
    QCoreApplication app(argc, argv);
    TestMusic test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_music.moc"
