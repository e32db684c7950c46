// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/window/report_button.h"

#include "progress/core/command_line.h"
#include "progress/core/display_format.h"
#include "progress/core/record_file.h"
#include "progress/core/report_texts.h"
#include "progress/report/report_pages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace halvoro::progress {

namespace {

constexpr char report_file_name[] = "halvoro-report.pdf";

// A wait cursor while a year of presses is read and laid out.
class Busy {
public:
    Busy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QGuiApplication::restoreOverrideCursor(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

Formatter formatter_for(Language language) {
    return Formatter(texts_for(language), locale_for(language, QLocale::system()),
                     QTimeZone::systemTimeZone());
}

} // namespace

ReportButton::ReportButton(const QString& record_path, Language language,
                           std::function<ReportScope()> scope, QWidget* parent)
    : QPushButton(report_texts_for(language)[ReportText::report_button], parent),
      record_path(record_path), language(language), scope(std::move(scope)) {
    const ReportTexts& words = report_texts_for(language);
    auto* menu = new QMenu(this);
    connect(menu->addAction(words[ReportText::save_pdf]), &QAction::triggered, this,
            &ReportButton::ask_and_save);
    connect(menu->addAction(words[ReportText::print]), &QAction::triggered, this,
            &ReportButton::ask_and_print);
    setMenu(menu);
}

std::optional<ReportData> ReportButton::gather(QString& failure) const {
    const ProgressTexts& texts = texts_for(language);
    const RecordConnection record(record_path);
    if (!record.usable()) {
        if (record.status().problem != RecordProblem::missing) {
            failure = problem_message(record.status(), record_path, texts);
            return std::nullopt;
        }
        // Nothing played yet: a report of no sessions.
        ReportData empty;
        empty.scope = scope();
        return empty;
    }
    ReportScope asked = scope();
    asked.game_may_run = QFileInfo::exists(record_path + QStringLiteral("-wal"));
    GatheredReport gathered = gather_report(record.database(), asked, QTimeZone::systemTimeZone());
    if (gathered.failure == ReportFailure::none)
        return std::move(gathered.data);
    failure = gathered.failure == ReportFailure::reading
                  ? texts[Text::problem_read_failed].arg(QDir::toNativeSeparators(record_path),
                                                         gathered.error)
                  : report_texts_for(language)[ReportText::cli_no_player].arg(
                        asked.player.value_or(QString()), QDir::toNativeSeparators(record_path));
    return std::nullopt;
}

QString ReportButton::save_pdf(const QString& path) {
    const Busy busy;
    QString failure;
    const std::optional<ReportData> data = gather(failure);
    if (data) {
        const Formatter format = formatter_for(language);
        const ReportLook look{format, report_texts_for(language), QDateTime::currentDateTimeUtc(),
                              program_version()};
        failure = write_report_pdf(path, paper_for(paper_locale().territory()), *data, look);
    }
    emit report_written(data && failure.isEmpty());
    return failure;
}

QString ReportButton::print_on(QPrinter& printer) {
    const Busy busy;
    QString failure;
    const std::optional<ReportData> data = gather(failure);
    if (!data) {
        emit report_written(false);
        return failure;
    }
    const Formatter format = formatter_for(language);
    const ReportLook look{format, report_texts_for(language), QDateTime::currentDateTimeUtc(),
                          program_version()};
    const bool painted = paint_report(printer, std::nullopt, *data, look) > 0;
    emit report_written(painted);
    return painted
               ? QString()
               : report_texts_for(language)[ReportText::report_failed].arg(printer.printerName());
}

void ReportButton::ask_and_save() {
    const ReportTexts& words = report_texts_for(language);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        window(), words[ReportText::save_title],
        QDir(folder).filePath(QLatin1StringView(report_file_name)), words[ReportText::pdf_filter]);
    if (path.isEmpty())
        return;
    tell(save_pdf(path));
}

void ReportButton::ask_and_print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(paper_for(paper_locale().territory()) == Paper::letter
                                      ? QPageSize::Letter
                                      : QPageSize::A4));
    QPrintDialog dialog(&printer, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    tell(print_on(printer));
}

void ReportButton::tell(const QString& failure) {
    if (failure.isEmpty())
        return;
    // The words may hold a player's name: plain text, never markup.
    QMessageBox box(QMessageBox::Warning, texts_for(language)[Text::window_title],
                    report_texts_for(language)[ReportText::report_failed].arg(failure),
                    QMessageBox::Ok, window());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace halvoro::progress
