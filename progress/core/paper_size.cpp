// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/paper_size.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace halvoro::progress {

namespace {

constexpr std::array letter_territories{
    QLocale::UnitedStates, QLocale::Canada,     QLocale::Mexico,    QLocale::Philippines,
    QLocale::Chile,        QLocale::Colombia,   QLocale::Venezuela, QLocale::CostaRica,
    QLocale::Guatemala,    QLocale::PuertoRico, QLocale::Panama,    QLocale::DominicanRepublic,
    QLocale::ElSalvador,   QLocale::Nicaragua,  QLocale::Honduras,  QLocale::Belize,
};

constexpr std::array paper_variables{"LC_ALL", "LC_PAPER", "LANG"};

} // namespace

Paper paper_for(QLocale::Territory territory) {
    return std::find(letter_territories.begin(), letter_territories.end(), territory) !=
                   letter_territories.end()
               ? Paper::letter
               : Paper::a4;
}

QLocale paper_locale() {
    for (const char* variable : paper_variables) {
        QString name = qEnvironmentVariable(variable);
        if (name.isEmpty())
            continue;
        // The encoding and the modifier say nothing of the country.
        name.remove(QRegularExpression(QStringLiteral("[.@].*$")));
        return QLocale(name);
    }
    return QLocale::c();
}

} // namespace halvoro::progress
