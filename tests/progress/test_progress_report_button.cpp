// SPDX-License-Identifier: GPL-3.0-or-later
// The window's "Report…": its menu, and the report it saves as a PDF or prints (on a printer
// that writes a PDF file), read back with pdftotext: the window's language and the record's
// figures.
#include "progress/core/report_texts.h"
#include "progress/window/player_chooser.h"
#include "progress/window/report_button.h"

#include "small_record.h"
#include "window_fixture.h"

#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

// Drives the report button of an open window: reads its menu, has it save or print to a PDF file,
// and looks for the expected lines in that file's text. One small record, written in initTestCase,
// serves the tests that open a window, while the damaged-record test makes its own file and a
// button without a window. The player chosen in the window decides what the report covers, so the
// choice has to come before the PDF is written. Expected counts and shares are fixed numbers that
// follow from the small record.
Q_DECLARE_METATYPE(Language)

namespace {

QString pdf_text(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // The outcome is left to the callers: if the tool fails, the text is empty and their searches
    // for expected lines fail with it.
    process.waitForFinished(-1);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput())
                                   .normalized(QString::NormalizationForm_KC)
                                   .split(u'\n'))
        lines << line.simplified();
    // Joined again because the callers search for parts of the text; the line feeds are kept so
    // that a search can demand the end of a line.
    return lines.join(u'\n');
}

} // namespace

class TestProgressReportButton : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString record_path;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        record_path = dir.filePath(QStringLiteral("small.sqlite"));
        write_small_record(record_path);
    }

    void saved_and_printed_data() {
        // Both languages go through both routes, and every row is held to the same checks, so a
        // saved and a printed report must carry the same figures.
        QTest::addColumn<Language>("language");
        QTest::addColumn<bool>("print");
        QTest::newRow("saved, English") << Language::english << false;
        QTest::newRow("printed, English") << Language::english << true;
        QTest::newRow("saved, Chinese") << Language::chinese << false;
        QTest::newRow("printed, Chinese") << Language::chinese << true;
    }

    // The small record: 4 short presses, 2 right; 3 long, 2 right; four sessions.
    void saved_and_printed() {
        QFETCH(Language, language);
        QFETCH(bool, print);
        // The window has to stay in scope for the whole test, since the button is reached through
        // it by a plain pointer.
        const std::unique_ptr<ProgressWindow> window = open_window(record_path, language);
        QVERIFY(window);
        ReportButton* button = window->report_button_shown();
        QVERIFY(button);
        QVERIFY(button->isVisible());
        const ReportTexts& words = report_texts_for(language);
        const ProgressTexts& texts = texts_for(language);
        QCOMPARE(button->text(), words[ReportText::report_button]);
        QVERIFY(button->menu());
        QStringList actions;
        for (const QAction* action : button->menu()->actions())
            actions << action->text();
        // The order counts as well as the words: saving comes first, then printing.
        QCOMPARE(actions, (QStringList{words[ReportText::save_pdf], words[ReportText::print]}));

        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        // Set up before the report is written, or the signal would be missed.
        QSignalSpy written(button, &ReportButton::report_written);
        if (print) {
            QPrinter printer;
            // With the PDF format and a file name the printer writes a file, so the printing route
            // can be read back with no device attached.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QCOMPARE(button->print_on(printer), QString());
        } else {
            QCOMPARE(button->save_pdf(pdf), QString());
        }
        // One report gives one signal, whichever route wrote it, and its first argument is true on
        // success.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).at(0).toBool(), true);
        const QString text = pdf_text(pdf);
        // The window's figures follow the system's locale, so the expected counts are written with
        // it too and not as bare digits.
        const QLocale locale = locale_for(language, QLocale::system());
        // Puts the expected text in the form pdf_text gives. Without this, full-width punctuation
        // in the Chinese words would not match.
        const auto line = [&](const QString& written_line) {
            return written_line.normalized(QString::NormalizationForm_KC);
        };
        QVERIFY2(text.contains(line(words[ReportText::title])), qPrintable(text));
        // No player has been chosen in the new window, so the report covers everyone.
        QVERIFY(
            text.contains(line(words[ReportText::player].arg(words[ReportText::every_player]))));
        QVERIFY(text.contains(line(words[ReportText::sessions_count].arg(4))));
        // Short stands before long, so the row reads 4 then 3. The shares below are 2 of 4, which
        // is 50, and 2 of 3, which is 66.7 and rounds to 67.
        QVERIFY(text.contains(line(words[ReportText::row_presses] + u' ' + locale.toString(4) +
                                   u' ' + locale.toString(3))));
        QVERIFY(
            text.contains(line(words[ReportText::row_right] + u' ' + texts[Text::percent].arg(50) +
                               u' ' + texts[Text::percent].arg(67))));
    }

    // The report covers the player chosen in the window: by id, so that the unnamed player, who
    // has no name to type, has a report too.
    void follows_the_chosen_player_data() {
        QTest::addColumn<QString>("name"); // empty: the unnamed player
        QTest::addColumn<QString>("player_line");
        QTest::addColumn<int>("sessions");
        // The sessions of the three rows, 2, 2 and 0, add up to the four that the report on every
        // player counts.
        QTest::newRow("Ana") << QStringLiteral("Ana \"Quick\", Jr.")
                             << QStringLiteral("Player: Ana \"Quick\", Jr.") << 2;
        // Only the part before the line feed is looked for, so the check does not depend on how
        // the rest of the name is set on the page.
        QTest::newRow("a name with a line feed")
            << QStringLiteral("小明\nLi") << QStringLiteral("Player: 小明") << 2;
        // A player without sessions still gets a report, with a count of 0 and words in place of
        // the name.
        QTest::newRow("the unnamed player")
            << QString() << QStringLiteral("Player: (no name)") << 0;
    }

    void follows_the_chosen_player() {
        QFETCH(QString, name);
        QFETCH(QString, player_line);
        QFETCH(int, sessions);
        const std::unique_ptr<ProgressWindow> window = open_window(record_path);
        QVERIFY(window);
        qint64 id = 0;
        {
            // A named connection of the test's own, leaving the default one alone. The block ends
            // the lives of the database and query objects before removeDatabase, which warns of a
            // connection still in use if either is left.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("players"));
            db.setDatabaseName(record_path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT id FROM players WHERE name = ?"));
            // An empty text, not a null one: the unnamed player's name is '', never NULL.
            query.addBindValue(name.isEmpty() ? QStringLiteral("") : name);
            // The row has to exist; otherwise the id would stay 0 and the chooser would be given a
            // player that was not looked up.
            QVERIFY(query.exec() && query.next());
            id = query.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("players"));
        window->player_chooser()->choose(id);
        // Each row writes over the same file and reads it back before the next one starts.
        const QString pdf = dir.filePath(QStringLiteral("chosen.pdf"));
        QCOMPARE(window->report_button_shown()->save_pdf(pdf), QString());
        const QString text = pdf_text(pdf);
        QVERIFY2(text.contains(player_line), qPrintable(text));
        // The line feed closes the number, so that 2 is not found in 20.
        QVERIFY(text.contains(QStringLiteral("Sessions: %1\n").arg(sessions)));
    }

    // A record that cannot be read: no file, and the reason.
    void a_damaged_record_writes_nothing() {
        const QString bad = dir.filePath(QStringLiteral("bad.sqlite"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A SQLite file opens with a fixed header text, which a run of one letter lacks, so the
        // file exists and can be read but is not a database. Closing it puts the bytes on disk
        // before the button reads them.
        file.write(QByteArray(8192, 'x'));
        file.close();
        // The button takes its scope from a function, here one that returns a scope with nothing
        // set, so it can work without a window or a chooser.
        ReportButton button(
            bad, Language::english, [] { return ReportScope{}; }, nullptr);
        const QString pdf = dir.filePath(QStringLiteral("bad.pdf"));
        // The reason comes back as text, where success gives an empty one. The file is looked for
        // afterwards, so that a failed report does not leave an empty or partial PDF behind.
        QVERIFY(!button.save_pdf(pdf).isEmpty());
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_MAIN(TestProgressReportButton)
#include "test_progress_report_button.moc"
