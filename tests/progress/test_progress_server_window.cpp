// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window on a clinic's PostgreSQL server, a real one started by the test: the
// sessions of two machines' players, a session another machine sends appearing by itself, a
// server that is down at the start or goes away, and the presses of this machine that wait to be
// sent; a therapist's changes to the players and their goals, and what a game's login may not
// change. And the record's queries and CSV exports reading the same from the server as from a
// file.
#include "progress/core/queries.h"
#include "progress/core/record_file.h"
#include "progress/core/record_reader.h"
#include "progress/window/goals_dialog.h"
#include "progress/window/message_page.h"
#include "progress/window/player_chooser.h"
#include "progress/window/players_dialog.h"
#include "progress/window/report_button.h"
#include "progress/window/session_table.h"
#include "progress/window/settings_dialog.h"
#include "record/outbox.h"
#include "record/record_file.h"
#include "record/record_layout.h"
#include "record/sql_dialect.h"

#include "record_fixture.h"
#include "server_record.h"
#include "small_record.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <numeric>

namespace halvoro::progress {

using namespace testing;

namespace {

// The words of a text before its first "%1": what a line says whatever fills it in.
QString opening_of(const ProgressTexts& texts, Text text) {
    return texts[text].section(QStringLiteral("%1"), 0, 0);
}

// Whether one of the widget's labels shows `line`, whole.
bool says(const QWidget& widget, const QString& line) {
    const QList<QLabel*> labels = widget.findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(),
                       [&](const QLabel* label) { return label->text() == line; });
}

// The text of the dialog's label that starts with `opening`; empty when none does.
QString line_starting(const QWidget& widget, const QString& opening) {
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->text().startsWith(opening))
            return label->text();
    }
    return {};
}

QByteArray contents_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool chooser_lists(const ProgressWindow& window, const QString& name) {
    return window.player_chooser()->box()->findText(name) >= 0;
}

int rows_of(const ProgressWindow& window) {
    return window.session_view()->model()->rowCount();
}

// Copies the record at `path` to the server's `database`, ids and all, as the administrator:
// the same rows read in both dialects. Presses of a session the file does not list stay behind,
// since the server's layout refers each press to its session.
bool copy_to_server(const QString& path, PgServer& server, const QString& database) {
    const RecordConnection file(path);
    if (!file.usable() || !server.exec(database, QStringLiteral("DELETE FROM players")))
        return false;
    const QString name = QStringLiteral("copy-to-server");
    bool copied = true;
    {
        QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        target.setConnectOptions(server.line(database));
        copied = target.open();
        for (const layout::Table& table : layout::tables) {
            QStringList columns;
            for (const layout::Column& column : table.columns)
                columns << layout::as_text(column.name);
            QString select =
                QStringLiteral("SELECT %1 FROM %2")
                    .arg(columns.join(QStringLiteral(", ")), layout::as_text(table.name));
            if (table.name == layout::presses.name)
                select += QStringLiteral(" WHERE session_id IN (SELECT id FROM sessions)");
            QSqlQuery rows(file.database());
            copied = copied && rows.exec(select);
            const QString insert =
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(layout::as_text(table.name), columns.join(QStringLiteral(", ")),
                         QStringList(columns.size(), QStringLiteral("?")).join(u','));
            while (copied && rows.next()) {
                QSqlQuery row(target);
                row.prepare(insert);
                for (std::size_t i = 0; i < table.columns.size(); ++i)
                    row.addBindValue(
                        column_value(SqlDialect::postgresql, table.columns[i], rows.value(int(i))));
                copied = row.exec();
                if (!copied)
                    qWarning("%s", qPrintable(row.lastError().text()));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return copied;
}

// The sessions of a record with every figure, by id.
std::map<qint64, SessionSummary> tallied_sessions(const QSqlDatabase& db) {
    Fetched<SessionList> list = fetch_session_list(db);
    if (!list.ok())
        qWarning("%s", qPrintable(list.error));
    std::map<qint64, SessionSummary> by_id;
    if (!list.value.sessions.empty()) {
        const QString failure = tally_sessions(db, list.value.sessions, 0,
                                               std::numeric_limits<qint64>::max(), every_press);
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
    }
    for (const SessionSummary& session : list.value.sessions)
        by_id[session.id] = session;
    return by_id;
}

} // namespace

class TestProgressServerWindow : public QObject {
    Q_OBJECT

    // Every row of a server's record, in one text: what a refused change must leave as it was.
    static inline const QString whole_record_sql = QStringLiteral(
        "SELECT (SELECT count(*) FROM players) || '/' || (SELECT count(*) FROM sessions) || '/' ||"
        " (SELECT count(*) FROM presses) || '/' || (SELECT string_agg(name, ',' ORDER BY id) FROM"
        " players) || '/' || (SELECT count(*) FROM goals)");

    std::unique_ptr<PgServer> server;
    QTemporaryDir dir;
    // The clinic's record most cases read: Ana's two sessions from machine A, Ben's one from B.
    QString clinic;
    qint64 ana = 0;
    qint64 ben = 0;

    QString therapist_line(const QString& database) const {
        return server->line(database, QLatin1String(therapist_login));
    }
    // A window on the server's `database`, beside this machine's record at `local` (none there
    // unless a case makes it); once it shows what it read, with its figures and first charts
    // when there are any.
    std::unique_ptr<ProgressWindow> open_on_server(const QString& database,
                                                   Language language = Language::english,
                                                   const QString& local = {}) {
        return shown_once_read(std::make_unique<ProgressWindow>(
            local.isEmpty() ? dir.filePath(QStringLiteral("none.sqlite")) : local, language,
            ProgressWindow::Use::own_record, nullptr, therapist_line(database)));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        server = std::make_unique<PgServer>();
        QVERIFY2(server->ok(), qPrintable(server->error()));
        // The roles come with the first record made; the logins join them.
        clinic = make_server_record(*server);
        QVERIFY(!clinic.isEmpty());
        const QString passwords = server_logins(*server);
        QVERIFY2(!passwords.isEmpty(), qPrintable(server->last_sql_error()));
        qputenv("PGPASSFILE", passwords.toLocal8Bit());
        ana = add_server_player(*server, clinic, QStringLiteral("Ana"));
        ben = add_server_player(*server, clinic, QStringLiteral("Ben"));
        QVERIFY(ana != 0 && ben != 0);
        QVERIFY(add_server_session(*server, clinic, ana, QStringLiteral("machine_a"),
                                   QStringLiteral("2026-03-01T09:00:00.000Z"), 12));
        QVERIFY(add_server_session(*server, clinic, ana, QStringLiteral("machine_a"),
                                   QStringLiteral("2026-03-02T09:00:00.000Z"), 7));
        QVERIFY(add_server_session(*server, clinic, ben, QStringLiteral("machine_b"),
                                   QStringLiteral("2026-03-02T10:00:00.000Z"), 5));
    }
    void cleanupTestCase() { server.reset(); }
    void cleanup() {
        if (server)
            server->start(); // a case that stopped it and failed leaves it running for the next
    }

    void lists_the_clinics_sessions_data() {
        QTest::addColumn<Language>("language");
        QTest::newRow("English") << Language::english;
        QTest::newRow("Chinese") << Language::chinese;
    }
    void lists_the_clinics_sessions() {
        QFETCH(Language, language);
        const ProgressTexts& texts = texts_for(language);
        const auto window = open_on_server(clinic, language);
        QVERIFY(window);
        QCOMPARE(window->state(), ProgressWindow::State::record);
        QCOMPARE(rows_of(*window), 3);
        // Newest first, both machines' players, each with the presses the server holds.
        QCOMPARE(cell(*window, 0, SessionTableModel::player), QStringLiteral("Ben"));
        QCOMPARE(cell(*window, 1, SessionTableModel::player), QStringLiteral("Ana"));
        QCOMPARE(cell(*window, 2, SessionTableModel::player), QStringLiteral("Ana"));
        QCOMPARE(cell(*window, 0, SessionTableModel::presses), QStringLiteral("5"));
        QCOMPARE(cell(*window, 2, SessionTableModel::presses), QStringLiteral("12"));
        QVERIFY(!window->session_view()->isColumnHidden(SessionTableModel::player));
        // The status line names the server, and the chooser its players.
        QVERIFY2(
            status_text(*window).contains(texts[Text::server_place].arg(therapist_line(clinic))),
            qPrintable(status_text(*window)));
        QStringList chooser_names;
        for (int i = 0; i < window->player_chooser()->box()->count(); ++i)
            chooser_names << window->player_chooser()->box()->itemText(i);
        QVERIFY2(chooser_names.contains(QStringLiteral("Ana")) &&
                     chooser_names.contains(QStringLiteral("Ben")),
                 qPrintable(chooser_names.join(u',')));
        // The newest session's hold errors are drawn from the server's presses.
        QCOMPARE(window->chosen_sessions().size(), std::size_t(1));
        QVERIFY2(hint(*window->error_charts()).isEmpty(),
                 qPrintable(hint(*window->error_charts())));

        // The exports and the players' dialog work on the server; the report, which reads a file,
        // and Delete all, which is the clinic's administrator's, are off and say why.
        QVERIFY(window->export_button_shown()->isEnabled());
        QVERIFY(window->players_button_shown()->isEnabled());
        QVERIFY(!window->report_button_shown()->isEnabled());
        QCOMPARE(window->report_button_shown()->toolTip(), texts[Text::server_no_report]);
        SettingsDialog* settings = window->open_settings();
        QVERIFY(!settings->delete_button()->isEnabled());
        QCOMPARE(settings->outcome(), texts[Text::server_no_delete_all]);
        settings->close();
        // Nothing waits on this machine, which has no record yet.
        QCOMPARE(window->waiting_text(), QString());
    }

    void a_session_sent_elsewhere_appears_without_reload() {
        const QString database = make_server_record(*server);
        QVERIFY(!database.isEmpty());
        const qint64 cho = add_server_player(*server, database, QStringLiteral("Cho"));
        const qint64 dan = add_server_player(*server, database, QStringLiteral("Dan"));
        const qint64 first = add_server_session(*server, database, cho, QStringLiteral("machine_a"),
                                                QStringLiteral("2026-04-01T09:00:00.000Z"), 6);
        QVERIFY(add_server_session(*server, database, cho, QStringLiteral("machine_a"),
                                   QStringLiteral("2026-04-02T09:00:00.000Z"), 4));
        QVERIFY(add_server_session(*server, database, dan, QStringLiteral("machine_b"),
                                   QStringLiteral("2026-04-02T10:00:00.000Z"), 4));
        const auto window = open_on_server(database);
        QVERIFY(window);
        // The user's choices: Cho, and her older session.
        window->player_chooser()->choose(cho);
        QCOMPARE(rows_of(*window), 2);
        window->choose_sessions({first});
        QCOMPARE(window->chosen_sessions(), std::vector<qint64>{first});

        // Machine B sends a session of Cho's, and announces it as a machine's sending does.
        QSignalSpy figures(window.get(), &ProgressWindow::figures_shown);
        const qint64 sent = add_server_session(*server, database, cho, QStringLiteral("machine_b"),
                                               QStringLiteral("2026-04-03T09:00:00.000Z"), 9);
        QVERIFY(sent != 0);
        QVERIFY(announce(*server, database));
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(*window), 3, window_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(!figures.isEmpty(), window_wait_ms);
        QCOMPARE(cell(*window, 0, SessionTableModel::presses), QStringLiteral("9"));
        QCOMPARE(window->player_chooser()->filter().player_id, std::optional<qint64>(cho));
        QCOMPARE(window->chosen_sessions(), std::vector<qint64>{first});
        QCOMPARE(window->state(), ProgressWindow::State::record);
    }

    // The game's own sending, from a machine's record to the server, reaches an open window.
    void a_machines_sending_appears_without_reload() {
        const QString database = make_server_record(*server);
        QVERIFY(!database.isEmpty());
        QVERIFY(add_server_player(*server, database, QStringLiteral("Fay")) != 0);
        const auto window = open_on_server(database);
        QVERIFY(window);
        QCOMPARE(window->state(), ProgressWindow::State::empty);

        const QTemporaryDir machine;
        QVERIFY(machine.isValid());
        {
            FixtureRecord record(record_file_path(machine.path()));
            SessionRow session;
            session.player_id = record.add_player(QStringLiteral("Fay"),
                                                  QStringLiteral("2026-06-01T08:00:00.000Z"));
            session.started_utc = QStringLiteral("2026-06-01T09:00:00.000Z");
            session.ended_utc = QStringLiteral("2026-06-01T09:10:00.000Z");
            session.presses = 4;
            const qint64 id = record.add_session(session);
            for (int i = 0; i < session.presses; ++i) {
                PressRow press;
                press.session_id = id;
                press.pressed_utc = session.started_utc;
                press.hold_ms = 700 + 100 * i;
                record.add_press(press);
            }
        }
        QStringList said;
        OutboxSender sender(machine.path(),
                            server->line(database, QLatin1String(machine_logins[0])),
                            [&said](const QString& line) { said << line; });
        QCOMPARE(sender.send_waiting(), OutboxSender::Round::sent);
        QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
        QTRY_COMPARE_WITH_TIMEOUT(window->state(), ProgressWindow::State::record, window_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(cell(*window, 0, SessionTableModel::presses), QStringLiteral("4"),
                                  window_wait_ms);
        QCOMPARE(rows_of(*window), 1);
        QCOMPARE(window->player_chooser()->box()->findText(QStringLiteral("Fay")) >= 0, true);
    }

    void waiting_presses_are_counted_data() {
        QTest::addColumn<bool>("server_named");
        QTest::addColumn<QList<int>>("presses"); // of each session of this machine's record
        QTest::addColumn<int>("sent");           // of the first session, as the outbox notes
        QTest::addColumn<QString>("shown");      // the count the status line shows; "" none
        QTest::newRow("none sent") << true << QList<int>{5, 3} << 0 << QStringLiteral("8");
        QTest::newRow("some sent") << true << QList<int>{5, 3} << 2 << QStringLiteral("6");
        QTest::newRow("all sent") << true << QList<int>{5} << 5 << QString();
        QTest::newRow("thousands") << true << QList<int>{1200} << 0 << QStringLiteral("1,200");
        QTest::newRow("no server named") << false << QList<int>{5, 3} << 0 << QString();
    }
    void waiting_presses_are_counted() {
        QFETCH(bool, server_named);
        QFETCH(QList<int>, presses);
        QFETCH(int, sent);
        QFETCH(QString, shown);
        const ProgressTexts& texts = texts_for(Language::english);
        const QString local =
            dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".sqlite"));
        {
            FixtureRecord record(local);
            record.begin();
            for (const int count : presses) {
                SessionRow session;
                session.started_utc = QStringLiteral("2026-05-01T09:00:00.000Z");
                session.presses = count;
                const qint64 id = record.add_session(session);
                for (int i = 0; i < count; ++i) {
                    PressRow press;
                    press.session_id = id;
                    press.pressed_utc = session.started_utc;
                    press.hold_ms = 800;
                    record.add_press(press);
                }
            }
            QSqlQuery outbox(record.database());
            QVERIFY(outbox.exec(
                QStringLiteral(
                    "INSERT INTO outbox (session_uuid, sent_sequence) SELECT uuid, %1 FROM sessions"
                    " ORDER BY id LIMIT 1")
                    .arg(sent)));
            record.commit();
        }
        // The server is down: what waits is this machine's alone to count.
        QVERIFY(server->stop_immediately());
        std::unique_ptr<ProgressWindow> window;
        if (server_named) {
            window = std::make_unique<ProgressWindow>(local, Language::english,
                                                      ProgressWindow::Use::own_record, nullptr,
                                                      therapist_line(clinic));
            QSignalSpy shown(window.get(), &ProgressWindow::record_shown);
            QSignalSpy counted(window.get(), &ProgressWindow::waiting_shown);
            window->show();
            QVERIFY(counted.wait(window_wait_ms) || !counted.isEmpty());
            QVERIFY(!shown.isEmpty() || shown.wait(window_wait_ms));
            // Never this machine's record shown as if it were the clinic's.
            QCOMPARE(window->state(), ProgressWindow::State::problem);
            QVERIFY2(status_text(*window).startsWith(opening_of(texts, Text::server_down_status)),
                     qPrintable(status_text(*window)));
        } else {
            window = open_window(local);
            QVERIFY(window);
            QCOMPARE(window->state(), ProgressWindow::State::record);
        }
        QCOMPARE(window->waiting_text(),
                 shown.isEmpty() ? QString() : texts[Text::presses_waiting].arg(shown));
        QVERIFY(server->start());
    }

    void a_server_down_then_up_is_shown_again() {
        const ProgressTexts& texts = texts_for(Language::chinese);
        QVERIFY(server->stop_immediately());
        auto window = open_on_server(clinic, Language::chinese);
        QVERIFY(window);
        QCOMPARE(window->state(), ProgressWindow::State::problem);
        QVERIFY2(status_text(*window).startsWith(opening_of(texts, Text::server_down_status)),
                 qPrintable(status_text(*window)));
        // The page says the server cannot be read, and nothing of a file left as it was.
        QVERIFY2(window->message()->body().startsWith(opening_of(texts, Text::problem_server)),
                 qPrintable(window->message()->body()));
        QVERIFY(!window->message()->body().contains(texts[Text::problem_untouched]));

        // It answers again: the window finds it by itself.
        QVERIFY(server->start());
        QTRY_COMPARE_WITH_TIMEOUT(window->state(), ProgressWindow::State::record, window_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(*window), 3, window_wait_ms);

        // It goes away while shown, and comes back.
        QVERIFY(server->stop_immediately());
        QTRY_COMPARE_WITH_TIMEOUT(window->state(), ProgressWindow::State::problem, window_wait_ms);
        QVERIFY(status_text(*window).startsWith(opening_of(texts, Text::server_down_status)));
        QVERIFY(server->start());
        QTRY_COMPARE_WITH_TIMEOUT(window->state(), ProgressWindow::State::record, window_wait_ms);
    }

    // Deleting every record is the clinic's administrator's: the reader refuses it, and the
    // server's rows stay.
    void the_reader_deletes_nothing_on_the_server() {
        const QVariant before = server->value(clinic, whole_record_sql);
        RecordReader reader(dir.filePath(QStringLiteral("none.sqlite")), therapist_line(clinic));
        QSignalSpy erased(&reader, &RecordReader::erased);
        reader.erase_all();
        QVERIFY(erased.wait(window_wait_ms));
        QVERIFY(!erased.first().first().value<EraseResult>().ok());
        QCOMPARE(server->value(clinic, whole_record_sql), before);
    }

    // The players dialog adds, renames and deletes the clinic's players and sets their goals
    // through the therapist's login, with the name checks a file has, and the window reads the
    // server again after each change.
    void a_therapist_manages_players_on_the_server() {
        const ProgressTexts& texts = texts_for(Language::english);
        const QString database = make_server_record(*server);
        QVERIFY(!database.isEmpty());
        const qint64 cho = add_server_player(*server, database, QStringLiteral("Cho"));
        const qint64 dan = add_server_player(*server, database, QStringLiteral("Dan"));
        QVERIFY(add_server_session(*server, database, cho, QStringLiteral("machine_a"),
                                   QStringLiteral("2026-05-01T09:00:00.000Z"), 6));
        QVERIFY(add_server_session(*server, database, dan, QStringLiteral("machine_b"),
                                   QStringLiteral("2026-05-01T10:00:00.000Z"), 4));
        QVERIFY(add_server_session(*server, database, dan, QStringLiteral("machine_a"),
                                   QStringLiteral("2026-05-02T10:00:00.000Z"), 3));
        QVERIFY(
            server->exec(database, QStringLiteral("INSERT INTO goals VALUES (%1, 'short', 80, NULL,"
                                                  " '2026-05-01T00:00:00.000Z')")
                                       .arg(dan)));
        const auto window = open_on_server(database);
        QVERIFY(window);
        QCOMPARE(rows_of(*window), 3);
        PlayersDialog* players = window->open_players();
        QSignalSpy changed(window.get(), &ProgressWindow::players_changed);
        QSignalSpy goals_changed(window.get(), &ProgressWindow::goals_changed);
        const auto server_text = [&](const QString& sql) {
            return server->value(database, sql).toString();
        };
        const QString names_sql = QStringLiteral(
            "SELECT string_agg(name || '=' || name_key, ',' ORDER BY id) FROM players"
            " WHERE name <> ''");

        // Added as typed, trimmed and keyed; the chooser lists them once the window reads again.
        players->add(QStringLiteral("  Eve "));
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), true);
        QCOMPARE(server_text(names_sql), QStringLiteral("Cho=cho,Dan=dan,Eve=eve"));
        QTRY_VERIFY_WITH_TIMEOUT(chooser_lists(*window, QStringLiteral("Eve")), window_wait_ms);
        // A name another player has, whatever its case, is refused, and so is an empty one.
        players->add(QStringLiteral("EVE"));
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), false);
        QVERIFY(says(*players, texts[Text::player_name_taken].arg(QStringLiteral("EVE"))));
        players->add(QStringLiteral("   "));
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), false);
        QVERIFY(says(*players, texts[Text::player_name_empty]));
        QCOMPARE(server_text(names_sql), QStringLiteral("Cho=cho,Dan=dan,Eve=eve"));

        // Renamed; a rename to another's name is refused, one to a new case of their own is not.
        players->rename(cho, QStringLiteral("Cleo"));
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), true);
        players->rename(cho, QStringLiteral("dan"));
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), false);
        players->rename(dan, QStringLiteral("DAN"));
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), true);
        QCOMPARE(server_text(names_sql), QStringLiteral("Cleo=cleo,DAN=dan,Eve=eve"));
        QTRY_VERIFY_WITH_TIMEOUT(chooser_lists(*window, QStringLiteral("Cleo")), window_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(cell(*window, 2, SessionTableModel::player),
                                  QStringLiteral("Cleo"), window_wait_ms);

        // Both kinds' goals at once; a figure out of range writes neither.
        const QString goals_sql = QStringLiteral(
            "SELECT string_agg(label || ':' || coalesce(share_right_percent::text, '-') || '/' ||"
            " coalesce(spread_ms::text, '-'), ',' ORDER BY label) FROM goals WHERE player_id = %1");
        PlayerGoals goals;
        goals[index_of(Label::short_press)].share_right_percent = 90;
        goals[index_of(Label::long_press)].spread_ms = 150;
        players->set_goals(cho, goals);
        QVERIFY(goals_changed.wait(window_wait_ms));
        QCOMPARE(goals_changed.takeFirst().first().toBool(), true);
        QCOMPARE(server_text(goals_sql.arg(cho)), QStringLiteral("long:-/150,short:90/-"));
        // Read back from the server, the goals dialog opens on them.
        const auto choose_cleo = [&] {
            for (int row = 0; row < players->list()->topLevelItemCount(); ++row) {
                QTreeWidgetItem* item = players->list()->topLevelItem(row);
                item->setSelected(item->text(0) == u"Cleo");
            }
            return players->chosen_row() >= 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(choose_cleo(), window_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                GoalsDialog* shown = players->ask_for_goals();
                const bool read = shown->share_box(Label::short_press)->value() == 90 &&
                                  shown->spread_box(Label::long_press)->value() == 150;
                shown->close();
                shown->deleteLater();
                return read;
            }(),
            window_wait_ms);
        PlayerGoals too_far = goals;
        too_far[index_of(Label::short_press)].share_right_percent = 95;
        too_far[index_of(Label::long_press)].spread_ms = most_spread_ms + 1;
        players->set_goals(cho, too_far);
        QVERIFY(goals_changed.wait(window_wait_ms));
        QCOMPARE(goals_changed.takeFirst().first().toBool(), false);
        QCOMPARE(server_text(goals_sql.arg(cho)), QStringLiteral("long:-/150,short:90/-"));
        // A kind without a figure clears its goal.
        goals[index_of(Label::long_press)] = Goal{};
        players->set_goals(cho, goals);
        QVERIFY(goals_changed.wait(window_wait_ms));
        QCOMPARE(goals_changed.takeFirst().first().toBool(), true);
        QCOMPARE(server_text(goals_sql.arg(cho)), QStringLiteral("short:90/-"));

        // Deleted with their sessions, presses and goals; the others' rows stay.
        const QString rows_sql = QStringLiteral(
            "SELECT (SELECT count(*) FROM players WHERE id = %1) || '/' || (SELECT count(*) FROM"
            " sessions WHERE player_id = %1) || '/' || (SELECT count(*) FROM presses p JOIN"
            " sessions s ON s.id = p.session_id WHERE s.player_id = %1) || '/' || (SELECT"
            " count(*) FROM goals WHERE player_id = %1)");
        QCOMPARE(server_text(rows_sql.arg(dan)), QStringLiteral("1/2/7/1"));
        QCOMPARE(server_text(QStringLiteral("SELECT count(*) FROM presses")), QStringLiteral("13"));
        players->erase(dan);
        QVERIFY(changed.wait(window_wait_ms));
        QCOMPARE(changed.takeFirst().first().toBool(), true);
        QVERIFY(says(*players,
                     texts[Text::player_deleted].arg(QStringLiteral("DAN"), QStringLiteral("2"),
                                                     QStringLiteral("7"))));
        QCOMPARE(server_text(rows_sql.arg(dan)), QStringLiteral("0/0/0/0"));
        QCOMPARE(server_text(rows_sql.arg(cho)), QStringLiteral("1/1/6/1"));
        QTRY_COMPARE_WITH_TIMEOUT(rows_of(*window), 1, window_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser_lists(*window, QStringLiteral("DAN")), window_wait_ms);
    }

    // A game's login may add sessions but not manage players: each change fails, says so in
    // one line, and the server's rows stay as they were.
    void a_game_login_changes_no_player_data() {
        QTest::addColumn<QString>("change");
        for (const char* change : {"add", "rename", "delete", "goals"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void a_game_login_changes_no_player() {
        QFETCH(QString, change);
        const ProgressTexts& texts = texts_for(Language::english);
        const QVariant before = server->value(clinic, whole_record_sql);
        ProgressWindow window(dir.filePath(QStringLiteral("none.sqlite")), Language::english,
                              ProgressWindow::Use::own_record, nullptr,
                              server->line(clinic, QLatin1String(machine_logins[0])));
        QSignalSpy shown(&window, &ProgressWindow::record_shown);
        window.show();
        QVERIFY(shown.wait(window_wait_ms));
        PlayersDialog* players = window.open_players();
        QSignalSpy changed(&window, &ProgressWindow::players_changed);
        QSignalSpy goals_changed(&window, &ProgressWindow::goals_changed);
        Text failed = Text::player_change_failed;
        if (change == u"add") {
            players->add(QStringLiteral("Eve"));
        } else if (change == u"rename") {
            players->rename(ana, QStringLiteral("Eve"));
        } else if (change == u"delete") {
            players->erase(ana);
        } else {
            PlayerGoals goals;
            goals[index_of(Label::short_press)].share_right_percent = 90;
            players->set_goals(ana, goals);
            failed = Text::goals_failed;
        }
        QSignalSpy& answer = change == u"goals" ? goals_changed : changed;
        QVERIFY(answer.wait(window_wait_ms));
        QCOMPARE(answer.first().first().toBool(), false);
        // The server's own words, on one line after the failure's opening.
        const QString opening = opening_of(texts, failed);
        const QString line = line_starting(*players, opening);
        QVERIFY2(line.size() > opening.size(), qPrintable(line));
        QVERIFY2(!line.contains(u'\n'), qPrintable(line));
        QCOMPARE(server->value(clinic, whole_record_sql), before);
    }

    // A server that has gone away when a change is asked: the change fails with libpq's words.
    void a_change_without_the_server_fails() {
        RecordReader reader(dir.filePath(QStringLiteral("none.sqlite")), therapist_line(clinic));
        QSignalSpy changed(&reader, &RecordReader::player_changed);
        QVERIFY(server->stop_immediately());
        reader.add_player(QStringLiteral("Eve"));
        QVERIFY(changed.wait(window_wait_ms));
        const auto result = changed.first().first().value<PlayerChangeResult>();
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(QStringLiteral("connection to server")),
                 qPrintable(result.error));
        QVERIFY(server->start());
        QCOMPARE(server
                     ->value(clinic, QStringLiteral("SELECT count(*) FROM players WHERE name_key"
                                                    " = 'eve'"))
                     .toLongLong(),
                 0);
    }

    // The CSV exports read the server's rows as the same rows read from a file: byte for byte.
    void csv_reads_alike_from_file_and_server_data() {
        QTest::addColumn<CsvTable>("table");
        QTest::addColumn<SessionFilter>("filter");
        SessionFilter chosen;
        chosen.session_ids = std::vector<qint64>{1, 4};
        SessionFilter pointers;
        pointers.choice.pointers[index_of(Pointer::mouse)] = false;
        pointers.player_id = 2; // Ana, after the unnamed player every record has
        SessionFilter days;
        days.zone = QTimeZone::utc();
        days.choice.from = QDate(2026, 3, 2);
        days.choice.difficulties = {QStringLiteral("easy")};
        for (const CsvTable table : {CsvTable::presses, CsvTable::sessions}) {
            const char* name = table == CsvTable::presses ? "presses" : "sessions";
            QTest::addRow("%s, all", name) << table << SessionFilter{};
            QTest::addRow("%s, chosen sessions", name) << table << chosen;
            QTest::addRow("%s, a player, no mouse", name) << table << pointers;
            QTest::addRow("%s, from a day, easy", name) << table << days;
        }
    }
    void csv_reads_alike_from_file_and_server() {
        QFETCH(CsvTable, table);
        QFETCH(SessionFilter, filter);
        // The small record without its press of a session it does not list, which the server
        // would not take: the same rows in both.
        const QString path = dir.filePath(QStringLiteral("csv.sqlite"));
        QFile::remove(path);
        write_small_record(path);
        {
            const QString name = QStringLiteral("csv-fixture");
            {
                QSqlDatabase record = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                record.setDatabaseName(path);
                QVERIFY(record.open());
                QVERIFY(QSqlQuery(record).exec(QStringLiteral(
                    "DELETE FROM presses WHERE session_id NOT IN (SELECT id FROM sessions)")));
                record.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        const QString database = make_server_record(*server);
        QVERIFY(!database.isEmpty());
        QVERIFY(copy_to_server(path, *server, database));

        const auto exported = [&](RecordReader& reader, const QString& target) {
            QSignalSpy saved(&reader, &RecordReader::csv_saved);
            reader.save_csv_to(target, table, filter);
            if (!saved.wait(window_wait_ms))
                return CsvResult{};
            return saved.first().at(1).value<CsvResult>();
        };
        RecordReader from_file(path);
        RecordReader from_server(dir.filePath(QStringLiteral("none.sqlite")),
                                 therapist_line(database));
        const QString file_csv = dir.filePath(QStringLiteral("file.csv"));
        const QString server_csv = dir.filePath(QStringLiteral("server.csv"));
        const CsvResult file_result = exported(from_file, file_csv);
        const CsvResult server_result = exported(from_server, server_csv);
        QVERIFY2(file_result.ok(), qPrintable(file_result.error));
        QVERIFY2(server_result.ok(), qPrintable(server_result.error));
        QVERIFY(file_result.rows > 0);
        QCOMPARE(server_result.rows, file_result.rows);
        QCOMPARE(contents_of(server_csv), contents_of(file_csv));
        QCOMPARE(QFile(server_csv).permissions() &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
    }

    // A game's login reads only its own sessions' keys: an export through it fails and writes
    // nothing.
    void a_game_login_exports_nothing() {
        const QString csv = dir.filePath(QStringLiteral("refused.csv"));
        RecordReader reader(dir.filePath(QStringLiteral("none.sqlite")),
                            server->line(clinic, QLatin1String(machine_logins[0])));
        QSignalSpy saved(&reader, &RecordReader::csv_saved);
        reader.save_csv_to(csv);
        QVERIFY(saved.wait(window_wait_ms));
        const CsvResult result = saved.first().at(1).value<CsvResult>();
        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        QVERIFY(!QFileInfo::exists(csv));
    }

    // The session list's figures and the hold errors' bins, read from the same rows in a file and
    // on the server.
    void figures_read_alike_on_both_dialects() {
        const QString path = dir.filePath(QStringLiteral("small.sqlite"));
        write_small_record(path);
        const QString database = make_server_record(*server);
        QVERIFY(!database.isEmpty());
        QVERIFY(copy_to_server(path, *server, database));
        const RecordConnection file(path);
        const RecordConnection on_server(RecordConnection::OnServer{therapist_line(database)});
        QVERIFY(file.usable());
        QVERIFY2(on_server.usable(), qPrintable(on_server.status().detail));

        const auto from_file = tallied_sessions(file.database());
        const auto from_server = tallied_sessions(on_server.database());
        QCOMPARE(from_server.size(), from_file.size());
        QCOMPARE(from_file.size(), std::size_t(4));
        std::vector<qint64> ids;
        for (const auto& [id, session] : from_file) {
            ids.push_back(id);
            const SessionSummary& other = from_server.at(id);
            QCOMPARE(other.player_name, session.player_name);
            QCOMPARE(other.started, session.started);
            QVERIFY(other.total == session.total);
            QVERIFY(other.by_label == session.by_label);
            QVERIFY(other.by_pointer == session.by_pointer);
        }
        QVERIFY(std::any_of(from_file.begin(), from_file.end(),
                            [](const auto& entry) { return entry.second.total.right > 0; }));

        const auto bins_file = fetch_error_histogram(file.database(), ids);
        const auto bins_server = fetch_error_histogram(on_server.database(), ids);
        QVERIFY2(bins_server.ok(), qPrintable(bins_server.error));
        QVERIFY(bins_file.ok());
        QVERIFY(bins_file.value.bin_count > 0);
        QVERIFY(bins_server.value == bins_file.value);
    }
};

} // namespace halvoro::progress

QTEST_MAIN(halvoro::progress::TestProgressServerWindow)
#include "test_progress_server_window.moc"
