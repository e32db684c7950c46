// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/lang_json.h"
#include "rules/utf8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>
#include <string_view>
#include <vector>

namespace halvoro {
namespace {

constexpr unsigned char first_unescaped = 0x20; // control characters must be escaped in strings
constexpr std::string_view simple_escapes = "\"\\/bfnrt";
constexpr int unicode_escape_digits = 4;
constexpr std::string_view number_characters = "0123456789+-.eE";

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A strict JSON scanner that only finds where the top-level "lang" member's value lies. Qt's
// reader is too lenient to judge validity (it takes a byte order mark, raw control characters in
// strings, ".5", "1." and unknown escapes) and too limited to read every valid text (1024 levels of
// nesting, numbers beyond the double range), so it is only given the value found here.
// Iterative, with one byte of stack per open bracket: linear in time and memory.
class LangScanner {
public:
    explicit LangScanner(QByteArrayView text) : text(text) {}

    // The text of the last top-level member "lang"'s value, when the whole text is one valid
    // JSON object; no value otherwise.
    std::optional<QByteArrayView> last_lang_value();

private:
    bool at_end() const { return pos == text.size(); }
    bool eat(char c) {
        if (at_end() || text[pos] != c)
            return false;
        ++pos;
        return true;
    }
    void skip_space() {
        while (!at_end() && is_json_space(text[pos]))
            ++pos;
    }
    bool scan_digits() {
        const qsizetype start = pos;
        while (!at_end() && is_digit(text[pos]))
            ++pos;
        return pos != start;
    }
    bool scan_word(QByteArrayView word) {
        if (!text.sliced(pos).startsWith(word))
            return false;
        pos += word.size();
        return true;
    }
    bool scan_string();
    bool scan_number();
    bool scan_scalar();
    bool names_lang(QByteArrayView quoted_name) const;

    QByteArrayView text;
    qsizetype pos = 0;
};

bool LangScanner::scan_string() {
    if (!eat('"'))
        return false;
    while (!at_end()) {
        const char c = text[pos++];
        if (c == '"')
            return true;
        if (static_cast<unsigned char>(c) < first_unescaped)
            return false;
        if (c != '\\')
            continue;
        if (at_end())
            return false;
        const char escape = text[pos++];
        if (escape == 'u') {
            for (int i = 0; i < unicode_escape_digits; ++i) {
                if (at_end() || !is_hex_digit(text[pos++]))
                    return false;
            }
        } else if (simple_escapes.find(escape) == std::string_view::npos) {
            return false;
        }
    }
    return false;
}

bool LangScanner::scan_number() {
    eat('-');
    if (!eat('0') && !scan_digits())
        return false;
    if (eat('.') && !scan_digits())
        return false;
    if (eat('e') || eat('E')) {
        if (!eat('+'))
            eat('-');
        if (!scan_digits())
            return false;
    }
    return true;
}

bool LangScanner::scan_scalar() {
    if (at_end())
        return false;
    switch (text[pos]) {
    case '"':
        return scan_string();
    case 't':
        return scan_word("true");
    case 'f':
        return scan_word("false");
    case 'n':
        return scan_word("null");
    default:
        return scan_number();
    }
}

QJsonValue read_with_qt(QByteArrayView value);

bool LangScanner::names_lang(QByteArrayView quoted_name) const {
    if (!quoted_name.contains('\\'))
        return quoted_name == "\"lang\"";
    return read_with_qt(quoted_name).toString() == u"lang";
}

std::optional<QByteArrayView> LangScanner::last_lang_value() {
    skip_space();
    if (!eat('{'))
        return {}; // not an object, whether valid JSON or not: no value either way
    enum class Want { member_or_end, member, value_or_end, value, comma_or_end };
    Want want = Want::member_or_end;
    std::vector<char> closers{'}'}; // the closing bracket of every open array and object
    std::optional<QByteArrayView> lang;
    qsizetype lang_start = -1; // where the value of a top-level "lang" being read begins

    const auto value_ended = [&] {
        if (closers.size() == 1 && lang_start >= 0) {
            lang = text.sliced(lang_start, pos - lang_start);
            lang_start = -1;
        }
        want = Want::comma_or_end;
    };
    const auto close = [&](char closer) {
        if (!eat(closer))
            return false;
        closers.pop_back();
        value_ended();
        return true;
    };

    for (;;) {
        skip_space();
        switch (want) {
        case Want::member_or_end:
            if (close('}'))
                break;
            [[fallthrough]];
        case Want::member: {
            const qsizetype name_start = pos;
            if (!scan_string())
                return {};
            const bool is_lang =
                closers.size() == 1 && names_lang(text.sliced(name_start, pos - name_start));
            skip_space();
            if (!eat(':'))
                return {};
            skip_space();
            if (is_lang)
                lang_start = pos;
            want = Want::value;
            break;
        }
        case Want::value_or_end:
            if (close(']'))
                break;
            [[fallthrough]];
        case Want::value:
            if (eat('{')) {
                closers.push_back('}');
                want = Want::member_or_end;
            } else if (eat('[')) {
                closers.push_back(']');
                want = Want::value_or_end;
            } else if (scan_scalar()) {
                value_ended();
            } else {
                return {};
            }
            break;
        case Want::comma_or_end:
            if (closers.empty())
                return at_end() ? lang : std::nullopt;
            if (eat(','))
                want = closers.back() == '}' ? Want::member : Want::value;
            else if (!close(closers.back()))
                return {};
            break;
        }
    }
}

bool mantissa_is_zero(QByteArrayView number) {
    for (const char c : number) {
        if (c == 'e' || c == 'E')
            break;
        if (c >= '1' && c <= '9')
            return false;
    }
    return true;
}

// Appends `number`, a valid JSON number, in a form Qt's reader takes. Qt refuses numbers beyond
// the double range, so those become the nearest double that keeps their sign and whether they are
// zero. strtod_l with the C locale, because plain strtod follows the program's locale (a decimal
// comma would stop it at the point).
void append_readable_number(std::string& out, QByteArrayView number) {
    static const locale_t c_numbers = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    const std::string terminated(number.data(), number.size());
    const double value = strtod_l(terminated.c_str(), nullptr, c_numbers);
    const bool too_large = std::isinf(value);
    const bool too_small = value == 0 && !mantissa_is_zero(number);
    if (!too_large && !too_small) {
        out += terminated;
        return;
    }
    const double nearest = std::copysign(too_large ? std::numeric_limits<double>::max()
                                                   : std::numeric_limits<double>::denorm_min(),
                                         value);
    out +=
        QByteArray::number(nearest, 'g', std::numeric_limits<double>::max_digits10).toStdString();
}

qsizetype number_end(QByteArrayView json, qsizetype start) {
    qsizetype end = start;
    while (end < json.size() && number_characters.find(json[end]) != std::string_view::npos)
        ++end;
    return end;
}

// `value` is valid JSON. Qt's reader takes only arrays and objects at the top, so the value goes
// into a one-element array, with its levels below kept_nesting_levels cut down to null and its
// numbers made readable.
QByteArray wrapped_for_qt(QByteArrayView value) {
    std::string out; // appends inline, unlike QByteArray
    out.reserve(value.size() + 2);
    out += '[';
    qsizetype depth = 0; // arrays and objects open around the current byte
    bool in_string = false;
    bool escaped = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool cut = depth > kept_nesting_levels;
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '-' || is_digit(c)) {
            const qsizetype end = number_end(value, i);
            if (!cut)
                append_readable_number(out, value.sliced(i, end - i));
            i = end - 1;
            continue;
        } else if (c == '[' || c == '{') {
            if (++depth == kept_nesting_levels + 1) {
                out += "null";
                continue;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
        if (!cut)
            out += c;
    }
    out += ']';
    return QByteArray::fromStdString(out);
}

QJsonValue read_with_qt(QByteArrayView value) {
    return QJsonDocument::fromJson(wrapped_for_qt(value)).array().at(0);
}

} // namespace

SavedLang parse_saved_lang(QByteArrayView bytes) {
    if (!is_valid_utf8(bytes))
        return {};
    const std::optional<QByteArrayView> lang = LangScanner(bytes).last_lang_value();
    if (!lang)
        return {};
    QJsonValue value = read_with_qt(*lang);
    // Qt should take everything the scanner took, numbers and nesting made readable; the fuzzer
    // builds with QT_FORCE_ASSERTS to hold it to that.
    Q_ASSERT(!value.isUndefined());
    if (value.isUndefined())
        return {};
    return value;
}

bool counts_as_saved_language(const SavedLang& saved) {
    if (!saved)
        return false;
    switch (saved->type()) {
    case QJsonValue::Bool:
        return saved->toBool();
    case QJsonValue::Double:
        return saved->toDouble() != 0;
    case QJsonValue::String:
        return !saved->toString().isEmpty();
    case QJsonValue::Array:
        return !saved->toArray().isEmpty();
    case QJsonValue::Object:
        return !saved->toObject().isEmpty();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

std::optional<QString> saved_language_code(const SavedLang& saved) {
    constexpr std::array<QStringView, 2> codes{u"en", u"zh"};
    if (!saved || !saved->isString())
        return {};
    const QString text = saved->toString();
    for (const QStringView code : codes) {
        if (text == code)
            return text;
    }
    return {};
}

} // namespace halvoro
