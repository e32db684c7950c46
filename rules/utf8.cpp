// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/utf8.h"

#include <array>

namespace halvoro {
namespace {

// Unicode's table of well-formed UTF-8 sequences: the range of the lead byte, the range the
// second byte must lie in, and the sequence's length. Every later byte is a plain continuation.
struct Utf8Form {
    unsigned char lead_min;
    unsigned char lead_max;
    unsigned char second_min;
    unsigned char second_max;
    int length;
};
constexpr std::array<Utf8Form, 8> utf8_forms{{
    {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3}, // no overlong forms
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3}, // no surrogates
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4}, // no overlong forms
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4}, // nothing above U+10FFFF
}};
constexpr unsigned char ascii_end = 0x80;
constexpr unsigned char continuation_min = 0x80;
constexpr unsigned char continuation_max = 0xBF;

// Checked apart from the JSON: Qt's reader only looks at the strings it decodes.
} // namespace

bool is_valid_utf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p != end) {
        if (*p < ascii_end) {
            ++p;
            continue;
        }
        const Utf8Form* form = nullptr;
        for (const Utf8Form& candidate : utf8_forms) {
            if (*p >= candidate.lead_min && *p <= candidate.lead_max)
                form = &candidate;
        }
        if (form == nullptr || end - p < form->length)
            return false;
        if (p[1] < form->second_min || p[1] > form->second_max)
            return false;
        for (int i = 2; i < form->length; ++i) {
            if (p[i] < continuation_min || p[i] > continuation_max)
                return false;
        }
        p += form->length;
    }
    return true;
}

} // namespace halvoro
