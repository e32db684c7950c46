// SPDX-License-Identifier: GPL-3.0-or-later
// The language setting's content: what every kind of content means at start, how deep values and
// numbers read, and the exact bytes the game writes.
#include "lang_file_kit.h"

#include <QJsonArray>
#include <QTest>

#include <cmath>
#include <limits>

using namespace halvoro;
using kit::code_of;

// Lets QTest carry the JSON kind through its data table, where addColumn and QFETCH pass values by
// meta type.
Q_DECLARE_METATYPE(QJsonValue::Type)

namespace {

// Joins copies of unit without a separator: two times {"a": gives {"a":{"a":, an object left open
// at two levels. The full size is reserved first, so hundreds of thousands of appends need no
// regrowth.
QByteArray repeated(QByteArrayView unit, qsizetype times) {
    QByteArray out;
    out.reserve(unit.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        out += unit;
    return out;
}

// The innermost pair is empty and counts as a level: three levels of square brackets give [[[]]].
QByteArray nested(char open, char close, qsizetype levels) {
    return QByteArray(levels, open) + QByteArray(levels, close);
}

// The value goes in as raw bytes, neither escaped nor checked, so callers can also build broken
// JSON. There is no space after the colon, unlike in the content the game writes.
QByteArray lang_holding(QByteArrayView value) {
    return "{\"lang\":" + value.toByteArray() + "}";
}

} // namespace

// Works on byte strings in memory. Content goes through parse_saved_lang, whose result is empty
// when there is no setting; counts_as_saved_language and code_of then judge that result.
// lang_file_content covers the opposite direction, and the last test joins the two. The cases
// share no state, so their order does not matter.
class TestLangContent : public QObject {
    Q_OBJECT

private slots:
    // Three outcomes are kept apart: saved means that valid JSON holds a lang member, counts that
    // its value is taken as a choice, and code which table it names. An empty string is saved but
    // does not count; "ZH" counts but gives an empty code.
    void content_gives_saved_value_and_its_meaning_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QJsonValue::Type>("kind");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QString>("code");
        // The Undefined kind is only a filler here, since the test compares kinds only when there
        // is a value.
        const auto none = [](const char* name, const QByteArray& content) {
            QTest::newRow(name) << content << false << QJsonValue::Undefined << false << QString();
        };
        const auto saved = [](const char* name, const QByteArray& content, QJsonValue::Type kind,
                              bool counts, const QString& code = {}) {
            QTest::newRow(name) << content << true << kind << counts << code;
        };
        using enum QJsonValue::Type;

        // The two settings the game writes, and hand-edited forms of them.
        saved("written en", "{\"lang\": \"en\"}", String, true, "en");
        saved("written zh", "{\"lang\": \"zh\"}", String, true, "zh");
        saved("JSON white space around", " \t\r\n{ \"lang\" :\n\"zh\" }\r\n\t ", String, true,
              "zh");
        saved("other members around", "{\"a\":1,\"lang\":\"zh\",\"b\":[{}]}", String, true, "zh");
        saved("escaped name", "{\"l\\u0061ng\":\"zh\"}", String, true, "zh");
        saved("escaped value", "{\"lang\":\"\\u007a\\u0068\"}", String, true, "zh");
        saved("repeated member: last counts", "{\"lang\":\"en\",\"x\":0,\"lang\":\"zh\"}", String,
              true, "zh");
        // The last member decides even when it is worth less: the earlier zh is not used as a
        // fallback.
        saved("repeated member: last empty", "{\"lang\":\"zh\",\"lang\":\"\"}", String, false);
        saved("repeated member: last of another kind", "{\"lang\":\"zh\",\"lang\":[]}", Array,
              false);
        saved("nested lang is not the member", "{\"lang\":\"en\",\"x\":{\"lang\":\"zh\"}}", String,
              true, "en");

        // Strings other than the two codes count but name no table.
        saved("upper case", "{\"lang\":\"ZH\"}", String, true);
        saved("space before", "{\"lang\":\" zh\"}", String, true);
        saved("space after", "{\"lang\":\"zh \"}", String, true);
        // The decoded string has three characters, z, h and NUL. A comparison that stopped at the
        // NUL would wrongly take it for zh.
        saved("escaped NUL after", "{\"lang\":\"zh\\u0000\"}", String, true);
        saved("region", "{\"lang\":\"zh-TW\"}", String, true);
        saved("Chinese", "{\"lang\":\"\xE4\xB8\xAD\xE6\x96\x87\"}", String, true);
        saved("outside the BMP", "{\"lang\":\"\xF0\x9F\x98\x80\"}", String, true);
        saved("highest code point", "{\"lang\":\"\xF4\x8F\xBF\xBF\"}", String, true);
        // These bytes are U+50000. A second byte of 0x90 is valid after F1 but not after F4, where
        // it would pass U+10FFFF.
        saved("plane 5", "{\"lang\":\"\xF1\x90\x80\x80\"}", String, true);
        saved("just below the surrogates", "{\"lang\":\"\xED\x9F\xBF\"}", String, true);
        // The escape itself is plain ASCII, so the content is valid UTF-8 and the string is kept.
        // The same surrogate written as raw bytes is refused further down.
        saved("lone escaped surrogate", "{\"lang\":\"\\ud800\"}", String, true);
        saved("empty string", "{\"lang\":\"\"}", String, false);

        // Every other kind of value, and which ones count.
        saved("null", "{\"lang\":null}", Null, false);
        saved("false", "{\"lang\":false}", Bool, false);
        saved("true", "{\"lang\":true}", Bool, true);
        saved("zero", "{\"lang\":0}", Double, false);
        saved("minus zero", "{\"lang\":-0}", Double, false);
        saved("zero point zero", "{\"lang\":0.0}", Double, false);
        // All digits before the exponent are zero, so the number is zero however large the
        // exponent is.
        saved("zero with exponent", "{\"lang\":-0.000E+999999999999}", Double, false);
        saved("one", "{\"lang\":1}", Double, true);
        saved("minus a half", "{\"lang\":-0.5}", Double, true);
        saved("beyond the double range", "{\"lang\":1e400}", Double, true);
        // Rounding to the nearest double would give zero, yet the written number is not zero and
        // therefore counts.
        saved("below the double range", "{\"lang\":1e-400}", Double, true);
        saved("forty digits", "{\"lang\":1234567890123456789012345678901234567890}", Double, true);
        saved("empty array", "{\"lang\":[]}", Array, false);
        saved("empty array with space", "{\"lang\":[ \n ]}", Array, false);
        // Only emptiness matters for arrays and objects: [0] counts although a bare 0 does not.
        saved("array of zero", "{\"lang\":[0]}", Array, true);
        saved("array of empty array", "{\"lang\":[[]]}", Array, true);
        saved("array of every kind", "{\"lang\":[true,false,null,-5e-3,1E400,{},[],\"\"]}", Array,
              true);
        saved("empty object", "{\"lang\":{}}", Object, false);
        saved("object", "{\"lang\":{\"lang\":\"\"}}", Object, true);
        // QJsonDocument gives up on nesting this deep with a DeepNesting error, whereas here the
        // value must still be found.
        saved("2000 levels of arrays", lang_holding(nested('[', ']', 2000)), Array, true);
        saved("2000 levels of objects",
              lang_holding(repeated("{\"a\":", 2000) + "0" + QByteArray(2000, '}')), Object, true);
        // Half a million levels make a million bytes of brackets. Reading them with one function
        // call per level could exhaust the stack.
        saved("1 MB of nested arrays", lang_holding(nested('[', ']', 500'000)), Array, true);
        saved("deep member before lang", "{\"x\":" + nested('[', ']', 2000) + ",\"lang\":\"zh\"}",
              String, true, "zh");
        // The innermost value is a string of brackets and one escaped quote. Counting brackets
        // without following strings, or ending the string at the escaped quote, would lose track
        // of the depth.
        saved("brackets inside a deep string",
              lang_holding(QByteArray(2000, '[') + "\"]]}{[\\\"\"" + QByteArray(2000, ']')), Array,
              true);

        // No setting at all.
        none("empty", "");
        none("white space only", " \n");
        none("not JSON", "lang=en");
        none("top-level string", "\"en\"");
        none("top-level number", "1");
        none("top-level null", "null");
        none("top-level array", "[{\"lang\":\"en\"}]");
        none("no members", "{}");
        none("other member only", "{\"language\":\"en\"}");
        none("name in another case", "{\"Lang\":\"en\"}");
        none("lang only nested", "{\"x\":{\"lang\":\"en\"}}");

        // Invalid JSON, including what Qt's own reader lets through.
        none("byte order mark", "\xEF\xBB\xBF{\"lang\": \"en\"}");
        none("text after the object", "{\"lang\":\"en\"}x");
        none("second object", "{\"lang\":\"en\"}{}");
        none("comment after", "{\"lang\":\"en\"} // en");
        // JSON knows four white space characters: space, tab, line feed and carriage return. C's
        // isspace also accepts the form feed, so it would be too lenient here.
        none("form feed after", "{\"lang\":\"en\"}\f");
        // The NUL is appended as a char because a QByteArray built from a plain literal ends at
        // the first NUL.
        none("NUL after", QByteArray("{\"lang\":\"en\"}") + '\0');
        none("NUL before", '\0' + QByteArray("{\"lang\":\"en\"}"));
        none("closing bracket too many", "{\"lang\":\"en\"}}");
        none("unclosed object", "{\"lang\":\"en\"");
        none("mismatched bracket", "{\"lang\":[}");
        none("trailing comma", "{\"lang\":\"en\",}");
        none("trailing comma in array", "{\"lang\":[1,]}");
        none("missing value", "{\"lang\":}");
        none("missing colon", "{\"lang\" \"en\"}");
        none("unquoted name", "{lang:\"en\"}");
        none("single quotes", "{'lang':'en'}");
        none("unterminated string", "{\"lang\":\"en}");
        none("raw control character in string", "{\"lang\":\"e\x01n\"}");
        none("raw tab in string", "{\"lang\":\"e\tn\"}");
        none("raw line break in string", "{\"lang\":\"e\nn\"}");
        none("unknown escape", "{\"lang\":\"\\x41\"}");
        // In this row and the next, the broken escape sits in another member while lang itself is
        // fine; the whole content is refused all the same.
        none("short unicode escape", "{\"x\":\"\\u12\",\"lang\":\"zh\"}");
        none("non-hex unicode escape", "{\"x\":\"\\u12G4\",\"lang\":\"zh\"}");
        none("number starting with a point", "{\"lang\":.5}");
        none("number ending in a point", "{\"lang\":1.}");
        none("leading zero", "{\"lang\":01}");
        none("plus sign", "{\"lang\":+1}");
        none("lone minus", "{\"lang\":-}");
        none("empty exponent", "{\"lang\":1e+}");
        none("NaN", "{\"lang\":NaN}");
        none("Infinity", "{\"lang\":Infinity}");
        none("truncated literal", "{\"lang\":tru}");
        none("literal in capitals", "{\"lang\":True}");
        none("1 MB of unclosed arrays", QByteArray(1 << 20, '['));
        // The closing brace added by lang_holding meets an open array, so this fails on a mismatch
        // as well as on the missing brackets.
        none("1 MB of unclosed arrays in lang", lang_holding(QByteArray(1 << 20, '[')));
        none("1 MB of unclosed objects", repeated("{\"a\":", 1 << 18));

        // Bytes that are not UTF-8, also where no reader would decode them.
        none("invalid byte in value", "{\"lang\":\"e\xFF\"}");
        none("invalid byte in another member", "{\"x\":\"\xFF\",\"lang\":\"zh\"}");
        none("stray continuation byte", "{\"x\":\"\x80\",\"lang\":\"zh\"}");
        // C0 AF would decode to the slash, U+002F, which fits in one byte. The next two rows do
        // the same with U+07FF in three bytes and U+FFFF in four.
        none("overlong slash", "{\"x\":\"\xC0\xAF\",\"lang\":\"zh\"}");
        none("overlong three bytes", "{\"x\":\"\xE0\x9F\xBF\",\"lang\":\"zh\"}");
        none("overlong four bytes", "{\"x\":\"\xF0\x8F\xBF\xBF\",\"lang\":\"zh\"}");
        // ED A0 80 would be U+D800, one past the row above that ends just below the surrogates.
        none("encoded surrogate", "{\"x\":\"\xED\xA0\x80\",\"lang\":\"zh\"}");
        // This would be U+110000, the first value past the highest code point.
        none("above U+10FFFF", "{\"x\":\"\xF4\x90\x80\x80\",\"lang\":\"zh\"}");
        none("truncated sequence", "{\"x\":\"\xE4\xB8\",\"lang\":\"zh\"}");
        none("sequence cut by the end", "{\"lang\":\"zh\"}\xE4\xB8");
    }
    void content_gives_saved_value_and_its_meaning() {
        QFETCH(QByteArray, content);
        QFETCH(bool, saved);
        QFETCH(QJsonValue::Type, kind);
        QFETCH(bool, counts);
        QFETCH(QString, code);

        const SavedLang value = parse_saved_lang(content);
        QCOMPARE(value.has_value(), saved);
        if (value)
            QCOMPARE(value->type(), kind);
        // Both helpers are also called with an empty result, for which they must give false and an
        // empty code.
        QCOMPARE(counts_as_saved_language(value), counts);
        QCOMPARE(code_of(value), code);
    }

    // The nesting cut: exact down to kept_nesting_levels, null below, never empty at the top.
    void deep_value_keeps_its_outer_levels_data() {
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("kept_arrays");
        QTest::addColumn<bool>("ends_in_null");
        QTest::newRow("one") << 1 << 1 << false;
        QTest::newRow("as deep as kept") << kept_nesting_levels << kept_nesting_levels << false;
        // The array one level too deep is replaced by null, so the deepest array kept holds that
        // null and is not empty.
        QTest::newRow("one deeper") << kept_nesting_levels + 1 << kept_nesting_levels << true;
        QTest::newRow("far deeper") << 100'000 << kept_nesting_levels << true;
    }
    void deep_value_keeps_its_outer_levels() {
        QFETCH(int, levels);
        QFETCH(int, kept_arrays);
        QFETCH(bool, ends_in_null);

        const SavedLang saved = parse_saved_lang(lang_holding(nested('[', ']', levels)));
        QVERIFY(saved);
        QJsonValue value = *saved;
        int arrays = 0;
        // Steps into the first element while there is one. An uncut [[[]]] takes two steps and
        // stops at the empty array, which is added below to make three. A value cut after two
        // levels, [[null]], takes two steps and stops at the null, so nothing is added.
        for (; value.isArray() && !value.toArray().isEmpty(); value = value.toArray().at(0))
            ++arrays;
        if (value.isArray())
            ++arrays; // the innermost, empty one
        QCOMPARE(arrays, kept_arrays);
        QCOMPARE(value.isNull(), ends_in_null);
    }

    // Alone and inside an array, where Qt's reader would refuse what lies beyond the double range.
    void numbers_read_as_nearest_double_zero_only_for_zero_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<double>("expected");
        constexpr double largest = std::numeric_limits<double>::max();
        // denorm_min is the smallest positive double; min() would be the smallest normal one,
        // which is far larger.
        constexpr double smallest = std::numeric_limits<double>::denorm_min();
        QTest::newRow("integer") << QByteArray("42") << 42.0;
        QTest::newRow("fraction and exponent") << QByteArray("-1.5E-3") << -0.0015;
        // The number is 2^53 + 1, midway between the doubles ending in 992 and 994; the tie goes
        // to the even significand, 992.
        QTest::newRow("beyond 2^53") << QByteArray("9007199254740993") << 9007199254740992.0;
        QTest::newRow("largest double") << QByteArray("1.7976931348623157e308") << largest;
        QTest::newRow("subnormal") << QByteArray("1e-320") << 1e-320;
        // Overflow stops at the largest finite double instead of becoming infinity, and keeps its
        // sign in the next row.
        QTest::newRow("too large") << QByteArray("1e400") << largest;
        QTest::newRow("too large, negative") << QByteArray("-1e400") << -largest;
        QTest::newRow("many digits, too large") << QByteArray(400, '9') << largest;
        // A number too small for a double becomes the smallest nonzero one, so it cannot be
        // mistaken for a written zero, which would not count as a language.
        QTest::newRow("too small") << QByteArray("1e-400") << smallest;
        QTest::newRow("too small, negative") << QByteArray("-1e-400") << -smallest;
        // This is 1e-401 written without an exponent, so the size has to come from the position of
        // the digit.
        QTest::newRow("many zeros, too small") << "0." + QByteArray(400, '0') + "1" << smallest;
        QTest::newRow("zero, huge exponent") << QByteArray("0e999999") << 0.0;
    }
    void numbers_read_as_nearest_double_zero_only_for_zero() {
        QFETCH(QByteArray, number);
        QFETCH(double, expected);

        const SavedLang alone = parse_saved_lang(lang_holding(number));
        const SavedLang in_array = parse_saved_lang(lang_holding("[" + number + "]"));
        QVERIFY(alone && in_array && in_array->isArray());
        for (const QJsonValue& value : {*alone, in_array->toArray().at(0)}) {
            QVERIFY(value.isDouble());
            QCOMPARE(value.toDouble(), expected);
            // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
            QCOMPARE(std::signbit(value.toDouble()), std::signbit(expected));
        }
    }

    // The bytes spell {"lang": "en"}, with 20 for the space after the colon; zh differs only in
    // the two bytes of the code.
    void written_content_is_exactly_14_bytes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("en") << "en" << QByteArray("7B226C616E67223A2022656E227D");
        QTest::newRow("zh") << "zh" << QByteArray("7B226C616E67223A20227A68227D");
    }
    void written_content_is_exactly_14_bytes() {
        QFETCH(QString, code);
        QFETCH(QByteArray, hex);
        QCOMPARE(lang_file_content(code), QByteArray::fromHex(hex));
    }

    // Goes beyond the two codes in use to check that quotes, backslashes and control characters
    // are escaped on writing and restored on reading.
    void written_content_reads_back_as_its_code_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
        QTest::newRow("quotes and backslashes") << "a\"b\\c/";
        QTest::newRow("control characters") << "\n\t\x01";
        QTest::newRow("Chinese") << QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87");
        QTest::newRow("empty") << "";
    }
    void written_content_reads_back_as_its_code() {
        QFETCH(QString, code);
        const SavedLang saved = parse_saved_lang(lang_file_content(code));
        // toString() gives an empty string for a value of another kind, so without this check the
        // empty row could pass on a value that is no string.
        QVERIFY(saved && saved->isString());
        QCOMPARE(saved->toString(), code);
    }
};

// Runs with a QCoreApplication, since nothing here needs a window or a display.
QTEST_GUILESS_MAIN(TestLangContent)
#include "test_lang_content.moc"
