// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/game_clock.h"
#include "rules/text_table.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <string_view>

namespace halvoro {

// Keys of the two text tables, in table order.
enum class TextKey : std::size_t {
    select_language,
    downloading,
    restart_game,
    menu_continue,
    menu_exit,
    menu_change_lang,
    level_info,
    short_press,
    long_press,
    difficulty_easy,
    difficulty_normal,
    difficulty_hard,
    choose_difficulty,
    loading,
};
inline constexpr std::size_t text_key_count = 14;
// A key added after the last one needs its count raised here too.
static_assert(static_cast<std::size_t>(TextKey::loading) + 1 == text_key_count);

// One language's texts of the game, UTF-8, indexed by key.
using TextTable = LanguageTexts<TextKey, text_key_count>;

struct LangEntry {
    std::string_view code;
    const TextTable& table;
};

extern const TextTable english_table;
extern const TextTable chinese_table;

// The two languages, in the order the game offers them.
extern const std::array<LangEntry, 2> LANG_DATA;

// The table of "en" or "zh"; nullptr for any other code (case and spacing matter).
const TextTable* table_for_code(QStringView code);

// The language of one of the game's two tables, for the texts that go with it.
Language language_of(const TextTable* table);

// Fills {lvl}, {num}, {th:.2f} and {tol:.2f}: whole numbers in plain decimal, times in seconds
// rounded to two decimals with a full stop whatever the locale.
QString fill_level_info(QStringView pattern, int lvl, int num, Micros th, Micros tol);

} // namespace halvoro
