// SPDX-License-Identifier: GPL-3.0-or-later
// Both text tables, byte for byte, and the level line as players read it in either language.
#include "rules/lang_data.h"

#include <QLocale>
#include <QTest>

using namespace halvoro;

Q_DECLARE_METATYPE(const TextTable*)

class TestTexts : public QObject {
    Q_OBJECT

private slots:
    void tables_hold_every_text_exactly_data() {
        QTest::addColumn<const TextTable*>("table");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("utf8");
        const auto rows = [](const char* lang, const TextTable* table,
                             std::array<const char*, text_key_count> texts) {
            for (std::size_t key = 0; key < text_key_count; ++key)
                QTest::addRow("%s %zu", lang, key) << table << int(key) << QByteArray(texts[key]);
        };
        rows("en", &english_table,
             {"Select Language", "Downloading language...", "Please restart the game",
              "Continue Game", "Exit Game", "Change Language",
              "Level {lvl} | Circles: {num} | Long press: {th:.2f}s \xC2\xB1{tol:.2f}s", "Short",
              "Long", "Easy", "Normal", "Hard", "Choose Difficulty", "Loading..."});
        rows("zh", &chinese_table,
             {"\xE8\xAB\x8B\xE9\x81\xB8\xE6\x93\x87\xE8\xAA\x9E\xE8\xA8\x80",
              "\xE6\xAD\xA3\xE5\x9C\xA8\xE4\xB8\x8B\xE8\xBC\x89\xE8\xAA\x9E\xE8\xA8\x80...",
              "\xE8\xAB\x8B\xE9\x87\x8D\xE5\x95\x9F\xE9\x81\x8A\xE6\x88\xB2",
              "\xE7\xB9\xBC\xE7\xBA\x8C\xE9\x81\x8A\xE6\x88\xB2",
              "\xE9\x80\x80\xE5\x87\xBA\xE9\x81\x8A\xE6\x88\xB2",
              "\xE9\x87\x8D\xE6\x96\xB0\xE9\x81\xB8\xE6\x93\x87\xE8\xAA\x9E\xE8\xA8\x80",
              "\xE9\x97\x9C\xE5\x8D\xA1 {lvl} | \xE5\x9C\x93\xE5\x9C\x88\xEF\xBC\x9A{num} | "
              "\xE9\x95\xB7\xE6\x8C\x89\xEF\xBC\x9A{th:.2f}s \xC2\xB1{tol:.2f}s",
              "\xE7\x9F\xAD\xE6\x8C\x89", "\xE9\x95\xB7\xE6\x8C\x89", "\xE7\xB0\xA1\xE5\x96\xAE",
              "\xE6\x99\xAE\xE9\x80\x9A", "\xE5\x9B\xB0\xE9\x9B\xA3",
              "\xE9\x81\xB8\xE6\x93\x87\xE9\x9B\xA3\xE5\xBA\xA6",
              "\xE8\xBC\x89\xE5\x85\xA5\xE4\xB8\xAD\xE2\x80\xA6"});
    }
    void tables_hold_every_text_exactly() {
        QFETCH(const TextTable*, table);
        QFETCH(int, key);
        QFETCH(QByteArray, utf8);
        QCOMPARE((*table)[TextKey(key)].toUtf8(), utf8);
    }

    // A table with fewer entries than keys still compiles, its last keys empty: each table
    // proves itself whole where it is defined, and this proves the proof can fail.
    void a_table_that_ends_early_is_not_whole() {
        static constexpr TextTable ends_early{{"Select Language", "Downloading language..."}};
        static_assert(!ends_early.whole());
        QVERIFY(!ends_early.whole());
        QVERIFY(english_table.whole());
        QVERIFY(chinese_table.whole());
        QCOMPARE(ends_early[TextKey::downloading], QStringLiteral("Downloading language..."));
        QVERIFY(ends_early[TextKey::loading].isEmpty());
    }

    void each_table_names_its_language_data() {
        QTest::addColumn<const TextTable*>("table");
        QTest::addColumn<QString>("code");
        QTest::newRow("en") << &english_table << "en";
        QTest::newRow("zh") << &chinese_table << "zh";
    }
    void each_table_names_its_language() {
        QFETCH(const TextTable*, table);
        QFETCH(QString, code);
        QCOMPARE(language_code(language_of(table)), code);
        QCOMPARE(table_for_code(language_code(language_of(table))), table);
    }

    void only_the_two_codes_name_tables_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<const TextTable*>("expected");
        QTest::newRow("en") << "en" << &english_table;
        QTest::newRow("zh") << "zh" << &chinese_table;
        QTest::newRow("upper case") << "ZH" << static_cast<const TextTable*>(nullptr);
        QTest::newRow("trailing space") << "en " << static_cast<const TextTable*>(nullptr);
        QTest::newRow("region") << "zh-TW" << static_cast<const TextTable*>(nullptr);
        QTest::newRow("other") << "fr" << static_cast<const TextTable*>(nullptr);
    }
    void only_the_two_codes_name_tables() {
        QFETCH(QString, code);
        QFETCH(const TextTable*, expected);
        QCOMPARE(table_for_code(code), expected);
    }

    void level_line_is_filled_and_rounded_data() {
        QTest::addColumn<const TextTable*>("table");
        QTest::addColumn<int>("lvl");
        QTest::addColumn<int>("num");
        QTest::addColumn<long long>("th_us");
        QTest::addColumn<long long>("tol_us");
        QTest::addColumn<QString>("expected");
        QTest::newRow("easy level 1")
            << &english_table << 1 << 4 << 800'000LL << 300'000LL
            << QStringLiteral("Level 1 | Circles: 4 | Long press: 0.80s ±0.30s");
        QTest::newRow("easy level 1, Chinese")
            << &chinese_table << 1 << 4 << 800'000LL << 300'000LL
            << QStringLiteral("關卡 1 | 圓圈：4 | 長按：0.80s ±0.30s");
        QTest::newRow("rounded, never cut off")
            << &english_table << 3 << 6 << 839'996LL << 280'004LL
            << QStringLiteral("Level 3 | Circles: 6 | Long press: 0.84s ±0.28s");
        // A time just below a hundredth's half way mark is rounded up, never cut off.
        QTest::newRow("rounded up, never cut off")
            << &english_table << 72 << 12 << 2'219'995LL << 60'000LL
            << QStringLiteral("Level 72 | Circles: 12 | Long press: 2.22s ±0.06s");
        QTest::newRow("two-digit numbers in full")
            << &english_table << 30 << 12 << 1'480'000LL << 60'000LL
            << QStringLiteral("Level 30 | Circles: 12 | Long press: 1.48s ±0.06s");
        QTest::newRow("no digit grouping")
            << &english_table << 12345 << 12 << 246'880'000LL << 60'000LL
            << QStringLiteral("Level 12345 | Circles: 12 | Long press: 246.88s ±0.06s");
        QTest::newRow("the largest level")
            << &english_table << 2147483647 << 12 << 42'949'673'720'000LL << 60'000LL
            << QStringLiteral("Level 2147483647 | Circles: 12 | Long press: 42949673.72s ±0.06s");
    }
    void level_line_is_filled_and_rounded() {
        QFETCH(const TextTable*, table);
        QFETCH(int, lvl);
        QFETCH(int, num);
        QFETCH(long long, th_us);
        QFETCH(long long, tol_us);
        QFETCH(QString, expected);
        QCOMPARE(
            fill_level_info((*table)[TextKey::level_info], lvl, num, Micros{th_us}, Micros{tol_us}),
            expected);
    }

    void level_line_keeps_a_full_stop_under_a_decimal_comma_locale() {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        const QString line =
            fill_level_info(english_table[TextKey::level_info], 1, 5, Millis{850}, Millis{200});
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(previous);
        QCOMPARE(line, QStringLiteral("Level 1 | Circles: 5 | Long press: 0.85s ±0.20s"));
    }
};

QTEST_APPLESS_MAIN(TestTexts)
#include "test_texts.moc"
