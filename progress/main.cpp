// SPDX-License-Identifier: GPL-3.0-or-later
// halvoro-progress: the progress window, or with --csv, --help or --version a plain command that
// needs no display.
#include "progress/core/command_line.h"
#include "progress/core/language.h"
#include "progress/core/record_file.h"
#include "progress/core/report_command_line.h"
#include "progress/core/texts.h"
#include "progress/report/report_command.h"
#include "progress/window/progress_window.h"
#include "progress/window/quit_on_signal.h"
#include "record/server_line.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

#include <unistd.h>

using namespace halvoro::progress;

namespace {

// The record the command names, or the player's own.
QString record_path_of(const Command& command) {
    return command.record_path.isEmpty() ? default_record_path() : command.record_path;
}

// A command that reads the player's own record while halvoro.conf names a clinic's server says
// which record it read, in one line on standard error: the window would have shown the server's.
void say_when_not_the_server(const QString& record_path, const ProgressTexts& texts) {
    if (!halvoro::read_record_server().isEmpty())
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(texts[Text::cli_not_the_server].arg(
                         QDir::toNativeSeparators(record_path))));
}

int run_without_window(const Command& command, const ProgressTexts& texts, int argc, char* argv[]) {
    // Qt SQL loads its driver through the application object; nothing here opens a display.
    const QCoreApplication app(argc, argv);
    // Unbuffered: a full disk or a closed pipe is found at the write that meets it.
    QFile out;
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
             QFileDevice::DontCloseHandle);
    QFile err;
    err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
             QFileDevice::DontCloseHandle);
    const bool reads_own_record =
        command.record_path.isEmpty() &&
        (command.action == Command::Action::csv || command.action == Command::Action::delete_all ||
         command.action == Command::Action::list_players ||
         command.action == Command::Action::delete_player);
    if (reads_own_record)
        say_when_not_the_server(record_path_of(command), texts);
    return run_command(command, record_path_of(command), texts, out, err);
}

// --report: the pages are painted with Qt GUI's fonts and written to a file; nothing is shown,
// so no display is needed.
int write_report(const QStringList& arguments, Language language, int argc, char* argv[]) {
    const ReportCommand command =
        parse_report_command(arguments, texts_for(language), report_texts_for(language));
    QFile err;
    err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
             QFileDevice::DontCloseHandle);
    if (!command.mistake.isEmpty())
        return run_report_command(command, QString(), language, err);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    if (command.record_path.isEmpty())
        say_when_not_the_server(default_record_path(), texts_for(language));
    return run_report_command(
        command, command.record_path.isEmpty() ? default_record_path() : command.record_path,
        language, err);
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Language language = choose_language();
    const ProgressTexts& texts = texts_for(language);
    if (asks_for_report(arguments))
        return write_report(arguments, language, argc, argv);
    const Command command = parse_command_line(arguments, texts);
    if (command.action != Command::Action::window)
        return run_without_window(command, texts, argc, argv);

    QApplication app(argc, argv);
    // Qt's own widgets and the charts' axes write dates as the window does.
    QLocale::setDefault(locale_for(language, QLocale::system()));
    // The file dialog's own buttons are Qt's words: with Qt's translations installed
    // (qt6-translations-l10n), in the player's language too.
    QTranslator qt_words;
    if (language == Language::chinese &&
        qt_words.load(QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt_words);
    QApplication::setApplicationDisplayName(texts[Text::window_title]);
    QApplication::setDesktopFileName(QStringLiteral("halvoro-progress"));
    const QuitOnSignal quit_on_signal(&app);
    // Another record than the player's own is only looked at: nothing in the window deletes it.
    const ProgressWindow::Use use = command.record_path.isEmpty() ? ProgressWindow::Use::own_record
                                                                  : ProgressWindow::Use::look_only;
    // The player's own window shows the clinic's record when halvoro.conf names its server.
    const QString server_line =
        use == ProgressWindow::Use::own_record ? halvoro::read_record_server() : QString();
    ProgressWindow window(record_path_of(command), language, use, nullptr, server_line);
    window.show();
    // A record that cannot be read is shown as a message; the window itself ends well.
    QApplication::exec();
    return exit_success;
}
