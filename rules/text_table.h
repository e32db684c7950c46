// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rules/language.h"

#include <QString>

#include <array>
#include <cstddef>
#include <string_view>

namespace halvoro {

// One program's texts in one language: UTF-8, one per key, in the order of the enum `Key`, which
// has `key_count` members. Each program keeps its own keys and its own pair of tables; this is
// only how a table is held and read.
template <typename Key, std::size_t key_count> struct LanguageTexts {
    std::array<std::string_view, key_count> texts;

    QString operator[](Key key) const {
        const std::string_view text = texts[static_cast<std::size_t>(key)];
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    // Whether every key has a text: a table that ends early leaves the keys after its last
    // entry empty, which the compiler would let through unseen.
    constexpr bool whole() const {
        for (const std::string_view& text : texts) {
            if (text.empty())
                return false;
        }
        return true;
    }
};

// A program's two tables, English and Traditional Chinese, looked up by language.
template <typename Table> struct BothLanguages {
    const Table& english;
    const Table& chinese;

    constexpr const Table& in(Language language) const {
        return language == Language::chinese ? chinese : english;
    }
};

} // namespace halvoro
