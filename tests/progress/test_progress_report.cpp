// SPDX-License-Identifier: GPL-3.0-or-later
// The report as a PDF, read back: pdftotext gives its words, which must hold the record's own
// figures (read here with SQL of the test's own), the player's name as written, and a row per
// chosen session; pdfinfo gives the paper; pdftoppm draws each page into the build directory to
// be looked at.
#include "progress/core/display_format.h"
#include "progress/core/record_file.h"
#include "progress/core/report_data.h"
#include "progress/report/report_pages.h"

#include "record_fixture.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

// Writes a record of two players once, then for each data row gathers a report from it, writes
// that as a PDF and checks the PDF through command-line tools. Table figures are worked out twice:
// by gather_report for the PDF, and by plain SQL on the same connection for the test, and the two
// meet as lines of formatted text. Both sides use one Formatter and one set of words, so a
// mismatch points to the numbers or their placing. initTestCase has to open the shared record
// before a row can run, and each row names its files after its own tag.
Q_DECLARE_METATYPE(Language)
Q_DECLARE_METATYPE(Paper)

namespace {

// Tags, an ampersand and angle brackets all have to reach the page as plain characters; were the
// name read as rich text, the tags would vanish from the extracted line.
const QString markup_name = QStringLiteral("Ana <b>bold</b> & <img src=x>");
const QString chinese_name = QStringLiteral("小明");

// A record of two players: five sessions each of twelve presses, all kinds, pointers and
// outcomes mixed by the session's and the press's number; every third session ended.
void write_two_players(const QString& path) {
    FixtureRecord record(path);
    const qint64 ana = record.add_player(markup_name, QStringLiteral("2026-04-30T10:00:00.000Z"));
    const qint64 ming = record.add_player(chinese_name, QStringLiteral("2026-04-30T10:00:00.000Z"));
    const std::array pointers{"mouse", "touch", "pen"};
    const std::array difficulties{"easy", "normal", "hard"};
    record.begin();
    // Even sessions go to the first player and odd ones to the second. Starts are three days and
    // one hour apart, from 1 May 09:15 to 28 May 18:15 UTC, so no two sessions share a date and a
    // row in the report can be told by its start.
    for (int s = 0; s < 10; ++s) {
        SessionRow session;
        session.player_id = s % 2 == 0 ? ana : ming;
        const QDateTime start(QDate(2026, 5, 1 + s * 3), QTime(9 + s, 15), QTimeZone::utc());
        session.started_utc = start.toString(Qt::ISODateWithMs);
        session.difficulty = QLatin1StringView(difficulties[std::size_t(s % 3)]);
        session.levels_completed = s;
        const qint64 id = record.add_session(session);
        for (int p = 0; p < 12; ++p) {
            PressRow press;
            press.session_id = id;
            press.pressed_utc = start.addSecs(10 * (p + 1)).toString(Qt::ISODateWithMs);
            press.difficulty = session.difficulty;
            // The kind turns on the sum of both numbers, so the pattern shifts from session to
            // session, yet each session still has 4 long and 8 short presses. One player's five
            // sessions give 20 long and 40 short.
            const bool long_press = (p + s) % 3 == 0;
            press.label = long_press ? QStringLiteral("long") : QStringLiteral("short");
            // The hold lands between 230 ms under the threshold and 169 ms over it, which gives
            // both right and wrong presses. In session 0, press 0 is long and 230 ms under, so
            // wrong; press 9 is long with 333 - 230 = 103 ms over, so right.
            press.hold_ms = press.threshold_ms + ((p * 37 + s * 53) % 400) - 230;
            press.judged_right = long_press ? press.hold_ms >= press.threshold_ms
                                            : press.hold_ms < press.threshold_ms;
            press.pointer = QLatin1StringView(pointers[std::size_t((p + s) % 3)]);
            // The offsets take both signs: -12 to 18 across and -15 to 13 down.
            press.press_dx_px = (p * 7 + s) % 31 - 12;
            press.press_dy_px = (p * 5 + s * 3) % 29 - 15;
            press.stray_px = double((p * 3 + s) % 11) / 2;
            press.reaction_ms = 300 + p * 10;
            record.add_press(press);
        }
        // Sessions 0, 3, 6 and 9 get an end, ten minutes after their start and well past the last
        // press at two minutes. The other six keep no end, three for each player, and are the ones
        // the report has to mark as cut short.
        if (s % 3 == 0)
            record.end_session(id, start.addSecs(600).toString(Qt::ISODateWithMs), s, 12, 0);
    }
    record.commit();
}

// Gives the program's standard output, or a null string when it does not start, crashes or exits
// with an error. Silence and failure look the same to the caller, which therefore has to check for
// empty text. The wait has no time limit.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every line of the text, its white space made single and ligatures (ﬁ, ﬃ) plain letters.
QStringList lines_of(const QString& text) {
    QStringList lines;
    // The layout mode pads columns with runs of spaces; once these are single, a table row reads
    // as its label and values with one space between them. Trimming also takes off the form feed
    // that stands before the first line of a later page.
    for (const QString& line : text.normalized(QString::NormalizationForm_KC).split(u'\n'))
        lines << line.simplified();
    return lines;
}

} // namespace

// Slots run in the order Qt Test sets: initTestCase once, then figures_read_back once for each row
// of its data function. The rows only read the record, so they can share one connection.
class TestProgressReport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString record_path;
    // Declared after the directory so that it is destroyed before it: members go in reverse order,
    // and the connection is let go before the files are removed.
    std::unique_ptr<RecordConnection> record;

private slots:
    void initTestCase() {
        // Looked for first, so that a missing tool is named plainly instead of showing up later as
        // empty text. A failure here keeps the data rows from running.
        for (const char* tool : {"pdftotext", "pdfinfo", "pdftoppm"}) {
            if (QStandardPaths::findExecutable(QLatin1StringView(tool)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is missing: poppler-utils, in "
                                                "scripts/install-deps.sh's test list")
                                     .arg(QLatin1StringView(tool))));
        }
        QVERIFY(dir.isValid());
        record_path = dir.filePath(QStringLiteral("two.sqlite"));
        write_two_players(record_path);
        record = std::make_unique<RecordConnection>(record_path);
        QVERIFY(record->usable());
    }

    void figures_read_back_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("player"); // empty: every player
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<Paper>("paper");
        QTest::addColumn<QString>("page_size");
        // Paper sizes in points, 72 to the inch, as pdfinfo prints them: letter is 8.5 by 11
        // inches, so 612 by 792.
        const QString a4 = QStringLiteral("595 x 842");
        const QString letter = QStringLiteral("612 x 792");
        QTest::newRow("english, a name that looks like markup")
            << Language::english << markup_name << QDate() << QDate() << Paper::a4 << a4;
        QTest::newRow("chinese, a Chinese name, letter")
            << Language::chinese << chinese_name << QDate() << QDate() << Paper::letter << letter;
        // Both end days are themselves the days of a session, so this row tests that the bounds
        // are inclusive: sessions 1 to 6 are chosen, 4 May to 19 May.
        QTest::newRow("every player, some days")
            << Language::english << QString() << QDate(2026, 5, 4) << QDate(2026, 5, 19)
            << Paper::a4 << a4;
        QTest::newRow("chinese, every player")
            << Language::chinese << QString() << QDate() << QDate() << Paper::a4 << a4;
    }

    void figures_read_back() {
        QFETCH(Language, language);
        QFETCH(QString, player);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(Paper, paper);
        QFETCH(QString, page_size);

        const ProgressTexts& texts = texts_for(language);
        const ReportTexts& words = report_texts_for(language);
        // The C locale and UTC keep the expected text the same on every machine. UTC is also the
        // zone given to gather_report, so its days agree with the UTC times the SQL compares.
        const Formatter format(texts, locale_for(language, QLocale::c()), QTimeZone::utc());
        ReportScope scope;
        // An empty name or an invalid date leaves its part of the scope unset, which stands for no
        // limit.
        if (!player.isEmpty())
            scope.player = player;
        if (from.isValid())
            scope.choice.from = from;
        if (to.isValid())
            scope.choice.to = to;
        const GatheredReport gathered = gather_report(record->database(), scope, QTimeZone::utc());
        QCOMPARE(gathered.failure, ReportFailure::none);
        // The row's tag becomes a file name here and again for the pictures, so tags must be
        // unique and free of slashes.
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        // A fixed moment and version, so the pages do not change with the day of the run.
        const ReportLook look{format, words,
                              QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc()),
                              QStringLiteral("9.8.7")};
        // The returned text is empty on success and is otherwise shown by the failed comparison.
        QCOMPARE(write_report_pdf(pdf, paper, gathered.data, look), QString());

        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(!text.isEmpty());
        const QStringList lines = lines_of(text);

        // The record's figures, by SQL of the test's own.
        QString condition = QStringLiteral("1");
        QSqlQuery query(record->database());
        if (!player.isEmpty())
            condition += QStringLiteral(" AND pl.name = :name");
        if (from.isValid())
            condition += QStringLiteral(" AND s.started_utc >= :from");
        if (to.isValid())
            condition += QStringLiteral(" AND s.started_utc < :to");
        // Binds just the names that the condition holds, by the same tests that built it. The
        // upper bound is the day after the last: "2026-05-19T15:15:00.000Z" sorts as text before
        // "2026-05-20", so a session on the last day stays in.
        const auto bind = [&](QSqlQuery& q) {
            if (!player.isEmpty())
                q.bindValue(QStringLiteral(":name"), player);
            if (from.isValid())
                q.bindValue(QStringLiteral(":from"), from.toString(Qt::ISODate));
            if (to.isValid())
                q.bindValue(QStringLiteral(":to"), to.addDays(1).toString(Qt::ISODate));
        };
        // The ordering term is 0 for short and 1 for long, which puts short first, as in the
        // report's columns. One row comes back for each kind.
        query.prepare(
            QStringLiteral("SELECT p.label, COUNT(*), SUM(p.judged_right), AVG(p.hold_ms - "
                           "p.threshold_ms), AVG((p.hold_ms - p.threshold_ms) * (p.hold_ms - "
                           "p.threshold_ms)), AVG(p.reaction_ms) FROM presses p JOIN sessions s "
                           "ON s.id = p.session_id JOIN players pl ON pl.id = s.player_id WHERE "
                           "%1 GROUP BY p.label ORDER BY p.label = 'long'")
                .arg(condition));
        bind(query);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        QStringList presses, right, mean, spread, reaction;
        while (query.next()) {
            const qint64 count = query.value(1).toLongLong();
            const double mean_error = query.value(3).toDouble();
            presses << format.count(count);
            right << format.share(query.value(2).toDouble() / double(count));
            mean << format.signed_ms(mean_error);
            // The spread is the root of the mean square less the squared mean. Errors of 1 and 5
            // have mean 3 and mean square 13, so the spread is the root of 13 - 9, which is 2.
            spread << format.ms(std::sqrt(query.value(4).toDouble() - mean_error * mean_error));
            reaction << format.ms(query.value(5).toDouble());
        }
        QCOMPARE(presses.size(), 2);
        // Asks for a whole line, not a part, so a row with an extra or missing figure fails. The
        // expected text gets the same normal form as the lines, and is printed when absent because
        // QVERIFY alone would not show it.
        const auto has_line = [&](const QString& written) {
            const QString line = written.normalized(QString::NormalizationForm_KC);
            if (!lines.contains(line))
                qWarning("missing line: %s", qPrintable(line));
            return lines.contains(line);
        };
        QVERIFY(has_line(words[ReportText::row_presses] + u' ' + presses.join(u' ')));
        QVERIFY(has_line(words[ReportText::row_right] + u' ' + right.join(u' ')));
        QVERIFY(has_line(words[ReportText::row_mean] + u' ' + mean.join(u' ')));
        QVERIFY(has_line(words[ReportText::row_spread] + u' ' + spread.join(u' ')));
        QVERIFY(has_line(words[ReportText::row_reaction] + u' ' + reaction.join(u' ')));
        // The name as written, never read as markup.
        QVERIFY(has_line(words[ReportText::player].arg(
            player.isEmpty() ? words[ReportText::every_player] : player)));

        // A row per chosen session, none for another's.
        query.prepare(QStringLiteral("SELECT s.started_utc, %1 AS chosen, s.ended_utc IS NULL "
                                     "FROM sessions s JOIN players pl ON pl.id = s.player_id")
                          .arg(condition));
        bind(query);
        QVERIFY(query.exec());
        int chosen = 0;
        int cut_short = 0;
        while (query.next()) {
            const QString started =
                format
                    .date_time(QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs),
                               {})
                    .normalized(QString::NormalizationForm_KC);
            // The space after the start time makes the match end where the table's first column
            // ends.
            const bool listed = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                return line.startsWith(started + u' ');
            });
            QCOMPARE(listed, query.value(1).toBool());
            chosen += query.value(1).toBool() ? 1 : 0;
            cut_short += query.value(1).toBool() && query.value(2).toBool() ? 1 : 0;
        }
        QVERIFY(chosen > 0);
        QVERIFY(has_line(words[ReportText::sessions_count].arg(format.count(chosen))));
        // Counts the phrase in the whole text, so it may stand nowhere but in the rows of unended
        // sessions: 3 for one player, 6 for both, 4 for the row with days.
        QCOMPARE(text.count(words[ReportText::cut_short]), cut_short);

        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(page_size), qPrintable(info));
        // Each page drawn, to be looked at.
        const QString pictures =
            QDir(QStringLiteral(HALVORO_REPORT_PAGES_DIR)).filePath(QTest::currentDataTag());
        // Made beforehand, since pdftoppm does not create the directory it writes to.
        QDir(QStringLiteral(HALVORO_REPORT_PAGES_DIR)).mkpath(QStringLiteral("."));
        QProcess draw;
        draw.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"),
                                                QStringLiteral("-png"), pdf, pictures});
        QVERIFY(draw.waitForFinished(-1));
        QCOMPARE(draw.exitCode(), 0);
        // pdftotext ends each page with a form feed, so their number is the number of pages.
        const qsizetype pages = text.count(u'\f');
        QVERIFY(pages >= 1);
        // pdftoppm pads page numbers to the width of the last one, as in -01 to -10. The last
        // page's own number needs no padding, so its file name can be built from the count.
        QVERIFY(QFileInfo::exists(pictures + QStringLiteral("-%1.png").arg(pages)));
    }
};

QTEST_MAIN(TestProgressReport)
#include "test_progress_report.moc"
