// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/record_types.h"

namespace halvoro::progress {

std::optional<Pointer> pointer_from_name(QStringView name) {
    if (name == u"mouse")
        return Pointer::mouse;
    if (name == u"touch")
        return Pointer::touch;
    if (name == u"pen")
        return Pointer::pen;
    return std::nullopt;
}

std::optional<Label> label_from_name(QStringView name) {
    if (name == u"short")
        return Label::short_press;
    if (name == u"long")
        return Label::long_press;
    return std::nullopt;
}

} // namespace halvoro::progress
