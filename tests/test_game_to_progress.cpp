// SPDX-License-Identifier: GPL-3.0-or-later
// The real game records two levels of known holds on virtual time; the progress window's core
// then reads that very file. Every figure it shows must be what the judgments said.
#include "progress/core/queries.h"
#include "progress/core/record_file.h"
#include "record/open_practice_log.h"

#include "game_fixture.h"
#include "read_kit.h"
#include "scene_probe.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

using namespace halvoro;
using namespace halvoro::probe;

namespace {

// The holds of each level, circle by circle: around the threshold of each level (850 ms, then
// 870 ms), exactly on it, and far from it on both sides.
const std::vector<std::vector<int>> holds_ms{
    {849, 850, 120, 1'300, 851},
    {870, 869, 300, 2'000, 871, 640},
};
constexpr std::array<int, 2> thresholds_ms{850, 870};

// What the judgments of one label add up to, worked out here from the holds alone.
struct Expected {
    qint64 presses = 0;
    qint64 right = 0;
    std::vector<double> errors_ms;

    double mean() const {
        double sum = 0;
        for (const double error : errors_ms)
            sum += error;
        return sum / double(errors_ms.size());
    }
    double deviation() const {
        const double m = mean();
        double squares = 0;
        for (const double error : errors_ms)
            squares += (error - m) * (error - m);
        return std::sqrt(squares / double(errors_ms.size()));
    }
};

} // namespace

class TestGameToProgress : public QObject {
    Q_OBJECT

private slots:
    void the_progress_window_reads_what_the_game_judged() {
        QTemporaryDir dir;
        std::array<Expected, 2> expected; // short, long
        {
            GameFixture fixture(GameFixture::saved_english, {QStringLiteral("halvoro")},
                                levels_of({five_apart, six_apart}), PracticeOptions{},
                                open_practice_log(dir.path(), QStringLiteral("0.0.0-test")));
            fixture.finish_loading();
            play_preset(*fixture.game, normal_preset);
            for (std::size_t level = 0; level < holds_ms.size(); ++level) {
                QCOMPARE(fixture.game->min_longpress_time(), Millis{thresholds_ms[level]});
                const std::vector<CircleRecord> circles = fixture.game->current_circles();
                QCOMPARE(circles.size(), holds_ms[level].size());
                for (std::size_t i = 0; i < circles.size(); ++i) {
                    const int hold = holds_ms[level][i];
                    const bool is_long = circles[i].action == Action::long_press;
                    const bool held_long = hold >= thresholds_ms[level];
                    Expected& kind = expected[is_long ? 1 : 0];
                    ++kind.presses;
                    kind.right += held_long == is_long ? 1 : 0;
                    kind.errors_ms.push_back(hold - thresholds_ms[level]);

                    fixture.press_at(centre_of(circles[i]));
                    fixture.time->advance(hold);
                    fixture.release_at(centre_of(circles[i]));
                    QCOMPARE(fixture.game->current_circles()[i].done, true);
                    fixture.time->advance(ring_life_ms);
                }
                if (level + 1 < holds_ms.size())
                    fixture.time->advance(next_level_pause_ms);
            }
        } // closing the game flushes and closes the record

        progress::RecordConnection record(dir.filePath(QStringLiteral("practice.sqlite")));
        QVERIFY2(record.usable(), qPrintable(record.status().detail));
        const auto read = progress::fetch_sessions(record.database());
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.value.sessions.size(), 1u);
        const progress::SessionSummary& session = read.value.sessions.front();
        QCOMPARE(session.levels_completed, 2);
        QCOMPARE(session.total.presses, qint64(holds_ms[0].size() + holds_ms[1].size()));
        for (const progress::Label label : progress::all_labels) {
            const Expected& want = expected[progress::index_of(label)];
            const progress::Tally& got = session.by_label[progress::index_of(label)];
            QVERIFY(want.presses > 0); // both kinds are in play, or the check proves nothing
            QCOMPARE(got.presses, want.presses);
            QCOMPARE(got.right, want.right);
            QCOMPARE(*got.share_right(), double(want.right) / double(want.presses));
            QVERIFY(std::abs(*got.mean_error_ms() - want.mean()) < 1e-9);
            QVERIFY(std::abs(*got.error_deviation_ms() - want.deviation()) < 1e-9);
        }
    }
};

QTEST_MAIN(TestGameToProgress)
#include "test_game_to_progress.moc"
