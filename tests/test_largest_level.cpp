// SPDX-License-Identifier: GPL-3.0-or-later
// The largest level the counter can hold plays like any other, and completing it leads to itself
// again rather than to a negative level: a sanitizer build fails here on any overflow.
#include "rules/level.h"

#include "game_fixture.h"
#include "scene_probe.h"

#include <QLabel>
#include <QTest>

#include <limits>

using namespace halvoro;
using namespace halvoro::probe;

namespace {

constexpr int largest_level = std::numeric_limits<int>::max();

// Twelve circles, far enough apart for the 55 px spacing of the largest levels.
const std::vector<Spot> twelve_apart{{100, 120}, {250, 120}, {400, 120}, {550, 120},
                                     {700, 120}, {100, 300}, {250, 300}, {400, 300},
                                     {550, 300}, {700, 300}, {100, 480}, {250, 480}};

} // namespace

class TestLargestLevel : public QObject {
    Q_OBJECT

private slots:
    void the_largest_level_completes_into_itself_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("next");
        QTest::addColumn<QString>("threshold");
        QTest::newRow("one short of the largest")
            << largest_level - 1 << largest_level << QStringLiteral("42949673.75s");
        QTest::newRow("the largest")
            << largest_level << largest_level << QStringLiteral("42949673.77s");
    }
    void the_largest_level_completes_into_itself() {
        QFETCH(int, level);
        QFETCH(int, next);
        QFETCH(QString, threshold);
        GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                            levels_of({five_apart, twelve_apart, twelve_apart}));
        play_preset(*fixture.game, normal_preset); // level 1, on the first five spots
        fixture.game->start_level_at(level);
        Halvoro& game = *fixture.game;
        QCOMPARE(game.current_circles().size(), twelve_apart.size());
        QCOMPARE(game.info_label()->text(), QStringLiteral("Level %1 | Circles: 12 | Long press: "
                                                           "%2 ±0.06s")
                                                .arg(level)
                                                .arg(threshold));

        for (const CircleRecord& circle : std::vector(game.current_circles())) {
            fixture.press_at(centre_of(circle));
            fixture.time->advance(100);
            fixture.release_at(centre_of(circle));
        }
        QCOMPARE(game.current_level(), next);
        fixture.time->advance(next_level_pause_ms);
        QCOMPARE(game.current_circles().size(), twelve_apart.size());
        QVERIFY(game.info_label()->text().startsWith(QStringLiteral("Level %1 |").arg(next)));
    }
};

QTEST_MAIN(TestLargestLevel)
#include "test_largest_level.moc"
