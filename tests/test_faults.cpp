// SPDX-License-Identifier: GPL-3.0-or-later
// Faults from outside the game, each met by the whole game: no sound card, music files that are
// no music, settings that cannot be read or written, and a program file gone before a restart.
// Where the audio library or the process itself is at stake, the case runs in a child process of
// this executable, which plays on virtual time with the real audio library and reports on
// standard error; its standard output is the game's alone.
#include "fault_kit.h"
#include "file_kit.h"
#include "game_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace halvoro {

namespace {

using namespace faults;
using kit::read_all;
using kit::write_file;

const QString music_prefix = QString::fromUtf8(music_failure_prefix) + QLatin1Char(' ');

// A setting whose value is 1 MB of nested arrays.
QByteArray nested_arrays() {
    constexpr int depth = 512 * 1024;
    return "{\"lang\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + '}';
}

// What may stand on standard output after a case.
enum class Printed { nothing, one_failure_line, at_most_one_failure_line };

QString printed_fault(const QByteArray& out, Printed allowed) {
    const QString text = QString::fromUtf8(out);
    const bool failure_line = text.startsWith(music_prefix) && text.endsWith(QLatin1Char('\n')) &&
                              text.count(QLatin1Char('\n')) == 1 &&
                              text.size() > music_prefix.size() + 1;
    const bool fits = text.isEmpty() ? allowed != Printed::one_failure_line
                                     : failure_line && allowed != Printed::nothing;
    return fits ? QString() : QStringLiteral("standard output was: [%1]").arg(text);
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void music_faults_leave_the_game_playing_with_at_most_one_line_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<MusicFile>("music");
        QTest::addColumn<Printed>("printed");
        // A driver that cannot open: a made-up name, or the disk writer aimed at a place that
        // cannot exist.
        QTest::newRow("no sound card, no music")
            << "no-such-driver" << MusicFile::none << Printed::nothing;
        QTest::newRow("no sound card, the game's music")
            << "no-such-driver" << MusicFile::shipped << Printed::at_most_one_failure_line;
        QTest::newRow("disk writer in a place that cannot be, the game's music")
            << "disk" << MusicFile::shipped << Printed::at_most_one_failure_line;
        QTest::newRow("bgm.mp3 not audio")
            << "dummy" << MusicFile::not_audio << Printed::one_failure_line;
        QTest::newRow("bgm.mp3 empty") << "dummy" << MusicFile::empty << Printed::one_failure_line;
        QTest::newRow("bgm.mp3 truncated to a third")
            << "dummy" << MusicFile::truncated << Printed::at_most_one_failure_line;
        QTest::newRow("bgm.mp3 a directory") << "dummy" << MusicFile::directory << Printed::nothing;
        QTest::newRow("the game's music") << "dummy" << MusicFile::shipped << Printed::nothing;
    }
    void music_faults_leave_the_game_playing_with_at_most_one_line() {
        QFETCH(QString, driver);
        QFETCH(MusicFile, music);
        QFETCH(Printed, printed);
        QTemporaryDir work;
        QTemporaryDir beside;
        QVERIFY(write_file(work.filePath(QStringLiteral("lang.json")), saved_english));
        QVERIFY(lay_out_music(music, beside.filePath(QStringLiteral("bgm.mp3"))));
        QProcessEnvironment env;
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), driver);
        env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), QStringLiteral("/proc/no/such/place"));
        env.insert(QString::fromLatin1(child_program_var),
                   beside.filePath(QStringLiteral("halvoro")));

        const ChildRun run = run_child(QCoreApplication::applicationFilePath(),
                                       QStringLiteral("play"), work.path(), env);
        QVERIFY(run.finished);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.said.contains(QStringLiteral("child: level 3, Level 3 | Circles: 7 | Long "
                                                  "press: 0.89s ±0.18s")),
                 qPrintable(run.said.join(u'\n')));
        const QString fault = printed_fault(run.out, printed);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(read_all(work.filePath(QStringLiteral("lang.json"))), saved_english);
    }

    void settings_that_fail_never_stop_the_game_nor_lose_the_saved_language_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QByteArray>("file_limit");
        QTest::addColumn<QByteArray>("setting_after"); // empty: the path is no regular file
        QTest::newRow("lang.json a directory") << "directory"
                                               << "" << QByteArray() << QByteArray();
        QTest::newRow("lang.json a dangling link, written through")
            << "dangling link"
            << "" << QByteArray() << saved_english;
        // A non-empty array counts as a saved language: the game starts in English, no choice.
        QTest::newRow("1 MB of nested arrays, kept") << "nested arrays"
                                                     << "" << QByteArray() << nested_arrays();
        QTest::newRow("a full disk when choosing another language")
            << "saved chinese"
            << "en" << QByteArray("4") << saved_chinese;
        QTest::newRow("a full disk when choosing the same language")
            << "saved chinese"
            << "zh" << QByteArray("4") << saved_chinese;
    }
    void settings_that_fail_never_stop_the_game_nor_lose_the_saved_language() {
        QFETCH(QString, layout);
        QFETCH(QString, choice);
        QFETCH(QByteArray, file_limit);
        QFETCH(QByteArray, setting_after);
        QTemporaryDir work;
        const QString setting = work.filePath(QStringLiteral("lang.json"));
        const QString target = work.filePath(QStringLiteral("setting-elsewhere"));
        if (layout == u"directory")
            QVERIFY(QDir().mkpath(setting));
        else if (layout == u"dangling link")
            QVERIFY(QFile::link(target, setting));
        else if (layout == u"nested arrays")
            QVERIFY(write_file(setting, nested_arrays()));
        else
            QVERIFY(write_file(setting, saved_chinese));
        QProcessEnvironment env;
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.insert(QString::fromLatin1(child_program_var),
                   work.filePath(QStringLiteral("halvoro")));
        if (!choice.isEmpty())
            env.insert(QString::fromLatin1(child_choice_var), choice);
        if (!file_limit.isEmpty())
            env.insert(QString::fromLatin1(child_file_limit_var), QString::fromLatin1(file_limit));

        const ChildRun run = run_child(QCoreApplication::applicationFilePath(),
                                       QStringLiteral("play"), work.path(), env);
        QVERIFY(run.finished);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.said.contains(QString::fromLatin1(child_done_line)),
                 qPrintable(run.said.join(u'\n')));
        // The choice is played even when it could not be saved.
        const bool chinese = choice == u"zh";
        QVERIFY2(run.said.filter(chinese ? QStringLiteral("關卡 3") : QStringLiteral("Level 3"))
                         .size() == 1,
                 qPrintable(run.said.join(u'\n')));
        QCOMPARE(run.out, QByteArray());
        const QString followed = QFileInfo(setting).isSymLink() ? target : setting;
        QCOMPARE(QFileInfo(followed).isFile(), !setting_after.isEmpty());
        QCOMPARE(read_all(followed), setting_after);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(work.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                     .filter(QStringLiteral("lang.json"))
                     .size(),
                 1);
    }

    void an_unreadable_setting_reads_as_no_language() {
        // Permission bits do not bind root, so the case cannot be built as root.
        if (kit::running_as_root())
            QSKIP("running as root: a file without read permission is still readable");
        const kit::WorkingDir work;
        QVERIFY(work.entered);
        QVERIFY(write_file(QStringLiteral("lang.json"), saved_english));
        QVERIFY(QFile::setPermissions(QStringLiteral("lang.json"), QFileDevice::WriteOwner));
        auto time = std::make_shared<VirtualTime>();
        QWidget root;
        auto* game = new Halvoro(&root, {time,
                                         time,
                                         std::make_shared<SeededRandom>(1),
                                         std::make_shared<RecordingMusic>(),
                                         {QByteArrayLiteral("halvoro")}});
        QVERIFY(game->lang_frame());
    }

    void a_restart_without_its_program_file_goes_on_with_the_menu_open() {
        QTemporaryDir work;
        QTemporaryDir program_dir;
        const QString copy = program_dir.filePath(QStringLiteral("test_faults"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner));
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(child_program_var), copy);

        const ChildRun run = run_child(copy, QStringLiteral("restart"), work.path(), env);
        QVERIFY(run.finished);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY2(run.said.contains(QStringLiteral(
                     "child: still here after 1 restart, menu open 1, restart entry 1")),
                 qPrintable(run.said.join(u'\n')));
        QVERIFY(run.said.contains(QStringLiteral("child: Level 1 | Circles: 4 | Long press: 0.80s "
                                                 "±0.30s")));
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(read_all(work.filePath(QStringLiteral("lang.json"))), saved_english);
    }
};

} // namespace halvoro

int main(int argc, char* argv[]) {
    return halvoro::faults::fault_main<halvoro::TestFaults>(argc, argv);
}

#include "test_faults.moc"
