// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/paper_size.h"
#include "progress/core/report_data.h"
#include "progress/core/report_texts.h"

#include <QDateTime>
#include <QPagedPaintDevice>
#include <QString>

#include <optional>

namespace halvoro::progress {

// What a report is written in, beside its figures.
struct ReportLook {
    const Formatter& format;
    const ReportTexts& words;
    QDateTime made; // when it is made, UTC
    QString version;
};

// Lays the report out on `device`'s pages, from its first: the header, the figures of short and
// long presses, the histograms, the trends, the pointers with their press maps, the movement
// while held, the device tests and the sessions, a new page wherever the next part would not fit.
// The device is laid out for `paper` first, or keeps the paper chosen for it (a printer's) with
// the report's margins. Every text is drawn as plain text. Gives the number of pages, 0 when the
// device could not be painted on.
int paint_report(QPagedPaintDevice& device, std::optional<Paper> paper, const ReportData& data,
                 const ReportLook& look);

// Writes the report as a PDF file at `path`, the file only once it is whole (a failed write
// leaves an existing file as it was). The system's words when it fails; empty otherwise.
QString write_report_pdf(const QString& path, Paper paper, const ReportData& data,
                         const ReportLook& look);

} // namespace halvoro::progress
