// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/report_command_line.h"

#include "progress/core/command_line.h"
#include "progress/core/filter_options.h"

#include <array>

namespace halvoro::progress {

namespace {

constexpr QStringView report_option = u"--report";
constexpr QStringView player_option = u"--player";
constexpr QStringView record_option = u"--record";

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
    std::array<bool, 3> seen{};
    FilterOptions filters(texts, words);
    const auto mistake = [&command](const QString& line) {
        command = ReportCommand{};
        command.mistake = line;
        return command;
    };
    const std::array<QStringView, 3> options{report_option, player_option, record_option};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (QString line; filters.read(arguments, i, command.choice, line)) {
            if (!line.isEmpty())
                return mistake(line);
            continue;
        }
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
            } else {
                if (value->isEmpty())
                    return mistake(texts[Text::cli_missing_record]);
                command.record_path = *value;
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
    if (const QString line = filters.check(command.choice); !line.isEmpty())
        return mistake(line);
    return command;
}

} // namespace halvoro::progress
