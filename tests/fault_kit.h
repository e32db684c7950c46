// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fault tests share: the game played in a child process of the test program itself, on
// virtual time with the real audio library, reporting on standard error while its standard output
// stays the game's alone; and the music files a case lays out beside the program.
#include <QApplication>
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <optional>

namespace halvoro::faults {

// What the child process does; set in its environment by the test that starts it.
inline constexpr char child_scenario_var[] = "HALVORO_FAULT_CHILD";
// The first element of the game's command line in the child: where it looks for bgm.mp3.
inline constexpr char child_program_var[] = "HALVORO_FAULT_PROGRAM";
// A language code for the child to choose, through the Esc menu if one is saved already.
inline constexpr char child_choice_var[] = "HALVORO_FAULT_CHOOSE";
// The most bytes the child may write to any file once it has reached the difficulty menu.
inline constexpr char child_file_limit_var[] = "HALVORO_FAULT_FILE_LIMIT";
inline constexpr char child_done_line[] = "child: done";

inline const QByteArray saved_english = R"({"lang": "en"})";
inline const QByteArray saved_chinese = R"({"lang": "zh"})";

struct ChildRun {
    bool finished = false;
    QProcess::ExitStatus exit_status = QProcess::CrashExit;
    int exit_code = -1;
    QByteArray out;
    QStringList said;
};

// Runs `program` as a child playing `scenario` in `work_dir`, with `extra` in its environment, and
// waits for it to end; what it said on standard error, line by line, and printed on standard
// output.
ChildRun run_child(const QString& program, const QString& scenario, const QString& work_dir,
                   const QProcessEnvironment& extra = {});

// What a case lays out as bgm.mp3 beside the program.
enum class MusicFile { none, shipped, not_audio, truncated, empty, directory };

[[nodiscard]] bool lay_out_music(MusicFile what, const QString& path);

// The child's side: plays the scenario its parent named, if any; `own_file` is the path it was
// started by. Nothing when this is no child.
std::optional<int> run_scenario(const QString& own_file);

// The test program's entry: a child plays its scenario; otherwise the cases of `Test` run.
template <typename Test> int fault_main(int argc, char* argv[]) {
    const QString own_file = QString::fromLocal8Bit(argv[0]);
    QApplication app(argc, argv);
    if (const std::optional<int> status = run_scenario(own_file))
        return *status;
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace halvoro::faults
