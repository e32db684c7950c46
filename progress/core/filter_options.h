// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/report_texts.h"
#include "progress/core/session_choice.h"
#include "progress/core/texts.h"

#include <QString>
#include <QStringList>

#include <array>

namespace halvoro::progress {

// The command line's filters, the same for the exports and the report: --from and --to
// YYYY-MM-DD (both days included), --difficulty easy,normal,hard and --pointer mouse,touch,pen
// (one or more, by commas), each also as --option=VALUE and each at most once.
class FilterOptions {
public:
    FilterOptions(const ProgressTexts& texts, const ReportTexts& words)
        : texts(texts), words(words) {}

    // Reads the filter at arguments[i] into `choice`, moving i past its value: false when it is
    // no filter. A filter given wrongly sets `mistake` to its one line.
    bool read(const QStringList& arguments, qsizetype& i, SessionChoice& choice, QString& mistake);
    // The line for filters that do not go together (--from after --to); empty when they do.
    QString check(const SessionChoice& choice) const;
    // The first filter given, as typed ("--pointer"); empty for none.
    QString first_given() const;
    bool pointer_given() const { return seen[pointer_index]; }

private:
    static constexpr std::size_t pointer_index = 3;
    const ProgressTexts& texts;
    const ReportTexts& words;
    std::array<bool, 4> seen{};
};

} // namespace halvoro::progress
