// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/display_format.h"

#include <QDir>

#include <cmath>

namespace halvoro::progress {

namespace {

constexpr double percent_per_share = 100.0;

// The locale's short time without seconds. Some locales' formats (zh_TW's "Bh:mm") mark the time
// of day with CLDR's B, which Qt 6.4 would print as a letter: Qt's AP says the same (上午, 下午).
QString short_time_format(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss"));
    QString usable;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u'B' && !quoted)
            usable += QStringLiteral("AP");
        else
            usable += c;
    }
    return usable;
}

} // namespace

Formatter::Formatter(const ProgressTexts& texts, const QLocale& locale, const QTimeZone& zone)
    : words(texts), numbers(locale), local_zone(zone) {}

QString Formatter::count(qint64 value) const {
    return numbers.toString(value);
}

QString Formatter::share(std::optional<double> value) const {
    if (!value)
        return words[Text::no_value];
    const qint64 percent = std::llround(*value * percent_per_share);
    return words[Text::percent].arg(numbers.toString(percent));
}

QString Formatter::signed_ms(std::optional<double> value) const {
    if (!value)
        return words[Text::no_value];
    // Rounded first, so that -0.4 ms reads as 0 ms rather than as "-0 ms".
    const qint64 rounded = std::llround(*value);
    const QString number = numbers.toString(rounded);
    return words[Text::milliseconds].arg(rounded > 0 ? numbers.positiveSign() + number : number);
}

QString Formatter::ms(std::optional<double> value) const {
    if (!value)
        return words[Text::no_value];
    return words[Text::milliseconds].arg(numbers.toString(std::llround(*value)));
}

QString Formatter::date_time(const QDateTime& utc, const QString& fallback) const {
    if (!utc.isValid())
        return fallback;
    // The locale's short date, and hours and minutes: a session's second is of no interest.
    const QDateTime local = utc.toTimeZone(local_zone);
    return numbers.toString(local.date(), QLocale::ShortFormat) + u' ' + time_of_day(local.time());
}

QString Formatter::time_of_day(const QTime& time) const {
    return numbers.toString(time, short_time_format(numbers));
}

QString Formatter::difficulty(const QString& name) const {
    if (name == u"easy")
        return words[Text::difficulty_easy];
    if (name == u"normal")
        return words[Text::difficulty_normal];
    if (name == u"hard")
        return words[Text::difficulty_hard];
    return name;
}

QString Formatter::pointer(Pointer pointer) const {
    switch (pointer) {
    case Pointer::mouse:
        return words[Text::pointer_mouse];
    case Pointer::touch:
        return words[Text::pointer_touch];
    case Pointer::pen:
        return words[Text::pointer_pen];
    }
    return {};
}

QString Formatter::length(std::optional<qint64> seconds) const {
    constexpr qint64 seconds_per_minute = 60;
    constexpr qint64 seconds_per_hour = 60 * seconds_per_minute;
    if (!seconds)
        return {};
    const qint64 hours = *seconds / seconds_per_hour;
    const qint64 minutes = *seconds % seconds_per_hour / seconds_per_minute;
    const qint64 rest = *seconds % seconds_per_minute;
    const auto two = [&](qint64 value) { return numbers.toString(value).rightJustified(2, u'0'); };
    return hours > 0 ? numbers.toString(hours) + u':' + two(minutes) + u':' + two(rest)
                     : numbers.toString(minutes) + u':' + two(rest);
}

QString Formatter::label(Label label) const {
    return words[label == Label::short_press ? Text::short_presses : Text::long_presses];
}

QString Formatter::pointers_used(const SessionSummary& session) const {
    QStringList used;
    for (const Pointer kind : all_pointers) {
        if (session.used(kind))
            used << pointer(kind);
    }
    return used.join(words[Text::list_separator]);
}

QString problem_message(const RecordStatus& status, const QString& path,
                        const ProgressTexts& texts) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString detail = status.detail.simplified(); // one sentence, on one line
    switch (status.problem) {
    case RecordProblem::none:
    case RecordProblem::missing:
        return {};
    case RecordProblem::not_a_file:
        return texts[Text::problem_not_file].arg(shown);
    case RecordProblem::unreadable:
        return texts[Text::problem_unreadable].arg(shown, detail);
    case RecordProblem::damaged:
        return texts[Text::problem_damaged].arg(shown, detail);
    case RecordProblem::newer_version:
        return texts[Text::problem_newer].arg(shown, QString::number(status.version),
                                              QString::number(record_version));
    case RecordProblem::not_a_record:
        return texts[Text::problem_not_record].arg(shown);
    }
    return {};
}

} // namespace halvoro::progress
