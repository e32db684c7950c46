// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/report_command_line.h"

#include "progress/core/command_line.h"

#include <QRegularExpression>

#include <array>

namespace halvoro::progress {

namespace {

constexpr QStringView report_option = u"--report";
constexpr QStringView player_option = u"--player";
constexpr QStringView from_option = u"--from";
constexpr QStringView to_option = u"--to";
constexpr QStringView record_option = u"--record";

// A day written as YYYY-MM-DD, and one the calendar has.
std::optional<QDate> day_from(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

} // namespace

bool asks_for_report(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == report_option ||
            arguments[i].startsWith(report_option.toString() + u'='))
            return true;
    }
    return false;
}

ReportCommand parse_report_command(const QStringList& arguments, const ProgressTexts& texts,
                                   const ReportTexts& words) {
    ReportCommand command;
    std::array<bool, 5> seen{};
    const auto mistake = [&command](const QString& line) {
        command = ReportCommand{};
        command.mistake = line;
        return command;
    };
    const std::array<QStringView, 5> options{report_option, player_option, from_option, to_option,
                                             record_option};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        bool known = false;
        for (std::size_t o = 0; o < options.size(); ++o) {
            const std::optional<QString> value = option_value(options[o], arguments, i);
            if (!value)
                continue;
            known = true;
            if (seen[o])
                return mistake(texts[Text::cli_repeated_option].arg(options[o]));
            seen[o] = true;
            if (options[o] == report_option) {
                if (value->isEmpty() || *value == u"-")
                    return mistake(texts[Text::cli_missing_file].arg(report_option));
                command.target = *value;
            } else if (options[o] == player_option) {
                if (value->trimmed().isEmpty())
                    return mistake(words[ReportText::cli_missing_name].arg(player_option));
                command.player = *value;
            } else if (options[o] == record_option) {
                if (value->isEmpty())
                    return mistake(texts[Text::cli_missing_record]);
                command.record_path = *value;
            } else {
                const std::optional<QDate> day = day_from(*value);
                if (!day)
                    return mistake(words[ReportText::cli_bad_date].arg(options[o], *value));
                (options[o] == from_option ? command.choice.from : command.choice.to) = day;
            }
            break;
        }
        if (known)
            continue;
        const QString& argument = arguments[i];
        if (argument.startsWith(u'-'))
            return mistake(texts[Text::cli_unknown_option].arg(argument));
        return mistake(texts[Text::cli_extra_argument].arg(argument));
    }
    if (command.choice.from && command.choice.to && *command.choice.from > *command.choice.to)
        return mistake(words[ReportText::cli_days_backwards].arg(
            command.choice.from->toString(Qt::ISODate), command.choice.to->toString(Qt::ISODate)));
    return command;
}

} // namespace halvoro::progress
