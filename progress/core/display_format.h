// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/queries.h"
#include "progress/core/record_file.h"
#include "progress/core/texts.h"

#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace halvoro::progress {

// How figures read in the window: numbers in the player's locale, units and words from the
// texts of the chosen language, "–" for a figure with no presses behind it.
class Formatter {
public:
    Formatter(const ProgressTexts& texts, const QLocale& locale, const QTimeZone& zone);

    // Whole numbers with the locale's grouping.
    QString count(qint64 value) const;
    // A share from 0 to 1 as a whole percentage.
    QString share(std::optional<double> value) const;
    // Whole milliseconds, with a plus sign above zero: how early or late.
    QString signed_ms(std::optional<double> value) const;
    // Whole milliseconds.
    QString ms(std::optional<double> value) const;
    // A UTC time in the local zone, the locale's short date and short time; the record's own
    // text when it is not a time.
    QString date_time(const QDateTime& utc, const QString& fallback) const;
    // The locale's short time of day, without seconds.
    QString time_of_day(const QTime& time) const;
    // The record's difficulty name in the player's language; an unknown name as it is.
    QString difficulty(const QString& name) const;
    QString pointer(Pointer pointer) const;
    QString label(Label label) const;
    // A length of time as the clock shows it: "4:05", or "1:02:05" past an hour; empty for none.
    QString length(std::optional<qint64> seconds) const;
    // The pointers a session was played with, in the order mouse, touch, pen.
    QString pointers_used(const SessionSummary& session) const;

    const ProgressTexts& texts() const { return words; }
    const QLocale& locale() const { return numbers; }
    const QTimeZone& zone() const { return local_zone; }

private:
    const ProgressTexts& words;
    QLocale numbers;
    QTimeZone local_zone;
};

// One sentence on why the record at `path` cannot be shown; empty for a usable or missing one.
QString problem_message(const RecordStatus& status, const QString& path,
                        const ProgressTexts& texts);

} // namespace halvoro::progress
