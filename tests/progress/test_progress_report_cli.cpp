// SPDX-License-Identifier: GPL-3.0-or-later
// The built halvoro-progress writing a report as a therapist's script would run it, with no
// display: the PDF written for the player and days asked, and every mistake or failure as one
// line and an exit status, with no file left behind.
#include "progress/core/report_texts.h"
#include "progress/core/texts.h"

#include "small_record.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

namespace {

struct Run {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QByteArray err;
};

const ProgressTexts& texts = english_texts;
const ReportTexts& words = english_report_texts;

} // namespace

class TestProgressReportCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home;
    QString record_path;

    Run run(const QStringList& arguments) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1StringView(name));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        // A session's own private directory, as a desktop gives one.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(HALVORO_PROGRESS_PATH), arguments);
        Run result;
        if (!process.waitForFinished(-1))
            return result;
        result.status = process.exitCode();
        result.exit = process.exitStatus();
        result.err = process.readAllStandardError();
        return result;
    }

    QString pdf_text(const QString& path) const {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        process.waitForFinished(-1);
        return QString::fromUtf8(process.readAllStandardOutput())
            .normalized(QString::NormalizationForm_KC);
    }

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        record_path = home.filePath(QStringLiteral("small.sqlite"));
        write_small_record(record_path);
    }

    void mistakes_are_one_line_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        const QString pdf = QStringLiteral("r.pdf");
        QTest::newRow("no file") << QStringList{QStringLiteral("--report")} << 2
                                 << texts[Text::cli_missing_file].arg(u"--report");
        QTest::newRow("no name") << QStringList{QStringLiteral("--report"), pdf,
                                                QStringLiteral("--player=")}
                                 << 2 << words[ReportText::cli_missing_name].arg(u"--player");
        QTest::newRow("a month that is not one")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--from"),
                           QStringLiteral("2026-13-01")}
            << 2 << words[ReportText::cli_bad_date].arg(u"--from", u"2026-13-01");
        QTest::newRow("a day the month lacks")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--to=2026-02-30")} << 2
            << words[ReportText::cli_bad_date].arg(u"--to", u"2026-02-30");
        QTest::newRow("a day without its zeros")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--from"),
                           QStringLiteral("2026-3-1")}
            << 2 << words[ReportText::cli_bad_date].arg(u"--from", u"2026-3-1");
        QTest::newRow("days backwards")
            << QStringList{QStringLiteral("--report"), pdf,
                           QStringLiteral("--from"),   QStringLiteral("2026-03-02"),
                           QStringLiteral("--to"),     QStringLiteral("2026-03-01")}
            << 2 << words[ReportText::cli_days_backwards].arg(u"2026-03-02", u"2026-03-01");
        QTest::newRow("two reports")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--report=other.pdf")}
            << 2 << texts[Text::cli_repeated_option].arg(u"--report");
        QTest::newRow("a word too many")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("extra")} << 2
            << texts[Text::cli_extra_argument].arg(u"extra");
        QTest::newRow("another option")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--csv"),
                           QStringLiteral("x.csv")}
            << 2 << texts[Text::cli_unknown_option].arg(u"--csv");
        QTest::newRow("an unknown pointer")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--pointer"),
                           QStringLiteral("pen,finger")}
            << 2 << texts[Text::cli_bad_pointer].arg(u"finger");
        QTest::newRow("an unknown difficulty")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--difficulty=medium")}
            << 2 << texts[Text::cli_bad_difficulty].arg(u"medium");
        QTest::newRow("difficulties twice")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--difficulty=easy"),
                           QStringLiteral("--difficulty"), QStringLiteral("hard")}
            << 2 << texts[Text::cli_repeated_option].arg(u"--difficulty");
        QTest::newRow("a player the record lacks")
            << QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--player"),
                           QStringLiteral("Bob")}
            << 1 << QStringLiteral("no player named Bob");
        QTest::newRow("a folder that is not there")
            << QStringList{QStringLiteral("--report"), QStringLiteral("none/r.pdf")} << 1
            << texts[Text::cli_cannot_write].arg(u"none/r.pdf", QString()).chopped(2);
    }

    void mistakes_are_one_line() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, line);
        const Run result = run(QStringList{QStringLiteral("--record"), record_path} + arguments);
        QCOMPARE(result.exit, QProcess::NormalExit);
        QCOMPARE(result.status, status);
        const QString err = QString::fromUtf8(result.err);
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY2(err.contains(line), qPrintable(err));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("r.pdf"))));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("other.pdf"))));
    }

    // Ana's sessions are 1 and 3; the days pick one of them.
    void writes_the_report_asked_for_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("absent");
        QTest::newRow("one player")
            << QStringList{QStringLiteral("--player"), QStringLiteral("ana \"quick\", jr.")}
            << QStringLiteral("Player: Ana \"Quick\", Jr.\nDays: 1 Mar "
                              "2026 to 2 Mar 2026\n")
            << QStringLiteral("Hard");
        QTest::newRow("one player, one day")
            << QStringList{QStringLiteral("--player=Ana \"Quick\", Jr."),
                           QStringLiteral("--from=2026-03-02"), QStringLiteral("--to"),
                           QStringLiteral("2026-03-02")}
            << QStringLiteral("Days: 2 Mar 2026 to 2 Mar 2026\n") << QStringLiteral("Normal");
        QTest::newRow("the pen alone")
            << QStringList{QStringLiteral("--pointer"), QStringLiteral("pen")}
            << QStringLiteral("Pointers: Pen\n") << QStringLiteral("Pointers: all");
        QTest::newRow("hard alone")
            << QStringList{QStringLiteral("--difficulty=hard")}
            << QStringLiteral("Difficulties: Hard\n") << QStringLiteral("Difficulties: all");
        QTest::newRow("every player") << QStringList{}
                                      << QStringLiteral("Player: All players\nDays: 1 Mar 2026 "
                                                        "to 3 Mar 2026\n")
                                      << QStringLiteral("Player: Ana");
    }

    void writes_the_report_asked_for() {
        QFETCH(QStringList, options);
        QFETCH(QString, present);
        QFETCH(QString, absent);
        const QString pdf = home.filePath(QStringLiteral("asked.pdf"));
        // An earlier report there is replaced whole.
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older report");
        old.close();
        const Run result = run(
            QStringList{QStringLiteral("--report"), pdf, QStringLiteral("--record"), record_path} +
            options);
        QCOMPARE(result.status, 0);
        QCOMPARE(result.err, QByteArray());
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.read(5) == "%PDF-");
        const QString text = pdf_text(pdf);
        QVERIFY2(text.contains(present), qPrintable(text));
        QVERIFY2(!text.contains(absent), qPrintable(text));
    }

    void a_damaged_record_writes_nothing() {
        const QString bad = home.filePath(QStringLiteral("bad.sqlite"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        file.close();
        const QString pdf = home.filePath(QStringLiteral("bad.pdf"));
        const Run result = run({QStringLiteral("--report"), pdf, QStringLiteral("--record"), bad});
        QCOMPARE(result.status, 1);
        QCOMPARE(result.err.count('\n'), 1);
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_GUILESS_MAIN(TestProgressReportCli)
#include "test_progress_report_cli.moc"
