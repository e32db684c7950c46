// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace halvoro::progress {

// What made a press, as the record names it: "mouse", "touch" or "pen".
enum class Pointer { mouse, touch, pen };
inline constexpr std::size_t pointer_count = 3;
inline constexpr std::array<Pointer, pointer_count> all_pointers{Pointer::mouse, Pointer::touch,
                                                                 Pointer::pen};

// What a circle asked for: "short" or "long".
enum class Label { short_press, long_press };
inline constexpr std::size_t label_count = 2;
inline constexpr std::array<Label, label_count> all_labels{Label::short_press, Label::long_press};

// The record's name of each; no value for any other text (case matters).
std::optional<Pointer> pointer_from_name(QStringView name);
std::optional<Label> label_from_name(QStringView name);

inline std::size_t index_of(Pointer pointer) {
    return static_cast<std::size_t>(pointer);
}
inline std::size_t index_of(Label label) {
    return static_cast<std::size_t>(label);
}

} // namespace halvoro::progress
