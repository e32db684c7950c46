// SPDX-License-Identifier: GPL-3.0-or-later
// What the window does for the player beyond showing: the export, with its failure, and the
// settings dialog, with deleting every record after a confirmation.
#include "progress/core/practice_settings.h"
#include "progress/window/progress_window.h"
#include "progress/window/settings_dialog.h"

#include "small_record.h"
#include "window_fixture.h"

#include "file_mode.h"

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace halvoro::progress;
using namespace halvoro::progress::testing;

namespace {
constexpr int wait_ms = window_wait_ms;
}

class TestProgressWindowActions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString record_path;

    std::unique_ptr<ProgressWindow> open_window() const {
        return testing::open_window(record_path);
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        record_path = dir->filePath(QStringLiteral("practice.sqlite"));
        qputenv("XDG_CONFIG_HOME", dir->path().toUtf8());
    }

    void the_export_writes_the_whole_record() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        const QString target = dir->filePath(QStringLiteral("export.csv"));
        QSignalSpy saved(window.get(), &ProgressWindow::csv_saved);
        window->export_csv_to(target);
        QVERIFY(saved.wait(wait_ms));
        QCOMPARE(saved.first().first().toBool(), true);
        QCOMPARE(read_all(target), QByteArray("\xEF\xBB\xBF") + small_record_csv);
        QCOMPARE(mode_of(target), owner_only);
        QCOMPARE(status_text(*window), "8 presses exported to " + target + ".");
    }
    void the_sessions_export_writes_a_row_per_session() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        const auto buttons = window->findChildren<QPushButton*>();
        QVERIFY(std::any_of(buttons.begin(), buttons.end(), [](const QPushButton* button) {
            return button->text() == QStringLiteral("Export sessions\u2026") && button->isEnabled();
        }));
        const QString target = dir->filePath(QStringLiteral("sessions.csv"));
        QSignalSpy saved(window.get(), &ProgressWindow::csv_saved);
        window->export_csv_to(target, CsvTable::sessions);
        QVERIFY(saved.wait(wait_ms));
        QCOMPARE(saved.first().first().toBool(), true);
        const QByteArray file = read_all(target);
        QVERIFY(
            file.startsWith("\xEF\xBB\xBF"
                            "session_id,player,started_utc,ended_utc,difficulty,"
                            "levels_completed,presses,stray_presses,ended_cleanly\r\n"
                            "1,\"Ana \"\"Quick\"\", Jr.\",2026-03-01T09:00:00.000Z,,normal,1,"));
        QCOMPARE(file.count("\r\n"), 5); // the header and four sessions
        QCOMPARE(mode_of(target), owner_only);
        QCOMPARE(status_text(*window), "4 sessions exported to " + target + ".");
    }
    void a_failed_export_says_why() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        QSignalSpy saved(window.get(), &ProgressWindow::csv_saved);
        window->export_csv_to(QStringLiteral("/nonexistent-halvoro-dir/x.csv"));
        QVERIFY(saved.wait(wait_ms));
        QCOMPARE(saved.first().first().toBool(), false);
        QVERIFY2(status_text(*window).startsWith(
                     QStringLiteral("The export to /nonexistent-halvoro-dir/x.csv failed: ")),
                 qPrintable(status_text(*window)));
        auto* box = window->findChild<QMessageBox*>();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), status_text(*window));
        box->close();
    }

    void settings_are_saved_and_records_deleted() {
        write_small_record(record_path);
        const auto window = open_window();
        QVERIFY(window);
        SettingsDialog* settings = window->open_settings();
        QVERIFY(settings->isVisible());
        const QList<QCheckBox*> boxes = settings->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 4);
        boxes[2]->setChecked(true); // judgement marks
        PracticeSettings expected;
        expected.judgement_marks = true;
        QCOMPARE(settings->chosen(), expected);

        bool asked = false;
        settings->confirm_erase = [&asked] {
            asked = true;
            return false;
        };
        settings->delete_button()->click();
        QVERIFY(asked);
        QCOMPARE(settings->delete_button()->isEnabled(), true); // nothing started

        settings->confirm_erase = [] { return true; };
        QSignalSpy erased(window.get(), &ProgressWindow::erase_finished);
        QSignalSpy shown(window.get(), &ProgressWindow::record_shown);
        settings->delete_button()->click();
        QVERIFY(erased.wait(wait_ms));
        QCOMPARE(erased.first().first().toBool(), true);
        QCOMPARE(settings->outcome(), QStringLiteral("All records have been deleted."));
        QVERIFY(shown.count() > 0 || shown.wait(wait_ms));
        QCOMPARE(window->state(), ProgressWindow::State::empty);
        QVERIFY(QFile::exists(record_path)); // emptied, never removed

        settings->save_button()->click();
        QVERIFY(!settings->isVisible() || settings->result() == QDialog::Accepted);
        QCOMPARE(load_practice_settings(), expected);
    }
};

QTEST_MAIN(TestProgressWindowActions)
#include "test_progress_window_actions.moc"
