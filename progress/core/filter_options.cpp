// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/filter_options.h"

#include "progress/core/command_line.h"
#include "progress/core/session_filter.h"

#include <QRegularExpression>

namespace halvoro::progress {

namespace {

// Reads the options that narrow which sessions are taken, one command-line argument per call, into
// a SessionChoice. The table's positions also index the seen flags, which last across calls and so
// catch an option given twice. The check of the two days against each other belongs after the last
// read, as either may come first.
constexpr std::array<QStringView, 4> filter_options{u"--from", u"--to", u"--difficulty",
                                                    u"--pointer"};
constexpr std::size_t from_index = 0;
constexpr std::size_t to_index = 1;
constexpr std::size_t difficulty_index = 2;

// A day written as YYYY-MM-DD, and one the calendar has.
std::optional<QDate> day_from(const QString& text) {
    // The pattern settles the shape and QDate the calendar: 2023-02-30 passes the first and fails
    // the second.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

} // namespace

// True means the argument was one of these options, even when its value was refused; the caller
// has to look at the mistake as well. False leaves the argument to others.
bool FilterOptions::read(const QStringList& arguments, qsizetype& i, SessionChoice& choice,
                         QString& mistake) {
    for (std::size_t o = 0; o < filter_options.size(); ++o) {
        const QStringView option = filter_options[o];
        const std::optional<QString> value = option_value(option, arguments, i);
        if (!value)
            continue;
        // Tested before the value is looked at, so a repeat leaves the first choice standing.
        if (seen[o]) {
            mistake = texts[Text::cli_repeated_option].arg(option);
            return true;
        }
        seen[o] = true;
        if (o == from_index || o == to_index) {
            const std::optional<QDate> day = day_from(*value);
            if (!day)
                mistake = words[ReportText::cli_bad_date].arg(option, *value);
            else
                (o == from_index ? choice.from : choice.to) = day;
            return true;
        }
        if (value->isEmpty()) {
            mistake = texts[Text::cli_missing_value].arg(option);
            return true;
        }
        // Empty parts are kept, so "easy,,hard" fails on its middle name; the message then quotes
        // the whole value, as an empty name would show nothing.
        const QStringList names = value->split(u',');
        if (o == difficulty_index) {
            choice.difficulties.clear();
            for (const QString& name : names) {
                const bool known = std::any_of(
                    difficulty_names.begin(), difficulty_names.end(),
                    [&](const char* known_name) { return name == QLatin1StringView(known_name); });
                if (!known) {
                    mistake = texts[Text::cli_bad_difficulty].arg(name.isEmpty() ? *value : name);
                    return true;
                }
                // "easy,easy" adds one entry.
                if (!choice.difficulties.contains(name))
                    choice.difficulties << name;
            }
            return true;
        }
        // Whatever is not handled above ends here, so a new option in the table needs its own
        // branch before this.
        choice.pointers = {};
        for (const QString& name : names) {
            const std::optional<Pointer> pointer = pointer_from_name(name);
            if (!pointer) {
                mistake = texts[Text::cli_bad_pointer].arg(name.isEmpty() ? *value : name);
                return true;
            }
            choice.pointers[index_of(*pointer)] = true;
        }
        return true;
    }
    return false;
}

QString FilterOptions::check(const SessionChoice& choice) const {
    // Equal days pass, as a range of one day, and so does a range with one end open.
    if (choice.from && choice.to && *choice.from > *choice.to)
        return words[ReportText::cli_days_backwards].arg(choice.from->toString(Qt::ISODate),
                                                         choice.to->toString(Qt::ISODate));
    return {};
}

QString FilterOptions::first_given() const {
    // Goes by the table's order, not the command line's: "--pointer" before "--from" still gives
    // "--from".
    for (std::size_t o = 0; o < filter_options.size(); ++o) {
        if (seen[o])
            return filter_options[o].toString();
    }
    return {};
}

} // namespace halvoro::progress
