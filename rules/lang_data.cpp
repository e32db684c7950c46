// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/lang_data.h"

namespace halvoro {

constexpr TextTable english_table{{
    "Select Language",
    "Downloading language...",
    "Please restart the game",
    "Continue Game",
    "Exit Game",
    "Change Language",
    "Level {lvl} | Circles: {num} | Long press: {th:.2f}s ±{tol:.2f}s",
    "Short",
    "Long",
    "Easy",
    "Normal",
    "Hard",
    "Choose Difficulty",
    "Loading...",
}};

constexpr TextTable chinese_table{{
    "請選擇語言",
    "正在下載語言...",
    "請重啟遊戲",
    "繼續遊戲",
    "退出遊戲",
    "重新選擇語言",
    "關卡 {lvl} | 圓圈：{num} | 長按：{th:.2f}s ±{tol:.2f}s",
    "短按",
    "長按",
    "簡單",
    "普通",
    "困難",
    "選擇難度",
    "載入中…",
}};

static_assert(english_table.whole() && chinese_table.whole());

const std::array<LangEntry, 2> LANG_DATA{{{"en", english_table}, {"zh", chinese_table}}};

const TextTable* table_for_code(QStringView code) {
    for (const LangEntry& entry : LANG_DATA) {
        if (code == QLatin1StringView(entry.code.data(), static_cast<qsizetype>(entry.code.size())))
            return &entry.table;
    }
    return nullptr;
}

Language language_of(const TextTable* table) {
    return table == &chinese_table ? Language::chinese : Language::english;
}

namespace {

// QString::number ignores the locale, so a decimal comma can never creep in.
QString placeholder_value(QStringView name, int lvl, int num, Micros th, Micros tol) {
    if (name == u"lvl")
        return QString::number(lvl);
    if (name == u"num")
        return QString::number(num);
    if (name == u"th:.2f")
        return two_decimal_seconds(th);
    if (name == u"tol:.2f")
        return two_decimal_seconds(tol);
    return QString();
}

} // namespace

QString fill_level_info(QStringView pattern, int lvl, int num, Micros th, Micros tol) {
    QString filled;
    filled.reserve(pattern.size() + 16);
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', pos);
        const qsizetype close = open < 0 ? -1 : pattern.indexOf(u'}', open);
        if (close < 0) {
            filled += pattern.mid(pos);
            break;
        }
        filled += pattern.mid(pos, open - pos);
        filled += placeholder_value(pattern.mid(open + 1, close - open - 1), lvl, num, th, tol);
        pos = close + 1;
    }
    return filled;
}

} // namespace halvoro
