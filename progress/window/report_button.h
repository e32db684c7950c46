// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/language.h"
#include "progress/core/report_data.h"

#include <QPushButton>

#include <functional>

class QPrinter;

namespace halvoro::progress {

// "Report…": a menu that saves the report of what the window shows as a PDF file, or prints it
// on a printer the player chooses. The figures are read from the record when asked for, on a
// read-only connection of the button's own.
class ReportButton : public QPushButton {
    Q_OBJECT

public:
    // `scope` says, when the report is made, whose practice and which of it the window shows.
    ReportButton(const QString& record_path, Language language, std::function<ReportScope()> scope,
                 QWidget* parent);

    // Writes the report to `path` as a PDF on the locale's paper; the words of a failure, or
    // nothing.
    QString save_pdf(const QString& path);
    // Paints the report on `printer`'s pages, on the paper chosen for it.
    QString print_on(QPrinter& printer);

signals:
    void report_written(bool ok);

private:
    // The figures, or the words of why there are none.
    std::optional<ReportData> gather(QString& failure) const;
    void ask_and_save();
    void ask_and_print();
    void tell(const QString& failure);

    QString record_path;
    Language language;
    std::function<ReportScope()> scope;
};

} // namespace halvoro::progress
