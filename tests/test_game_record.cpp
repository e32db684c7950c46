// SPDX-License-Identifier: GPL-3.0-or-later
// The real game keeping its practice record in a real SQLite file: each column of a press made
// through the view on virtual time, the sessions a run opens and ends, and a long robot run where
// every judged press becomes exactly one row.
#include "progress/core/player_changes.h"
#include "progress/core/record_eraser.h"
#include "record/open_practice_log.h"
#include "rules/practice_options.h"
#include "rules/version.h"

#include "game_fixture.h"
#include "record_kit.h"
#include "robot.h"
#include "scene_probe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace halvoro;
using namespace halvoro::probe;

namespace {

// A whole game is driven on virtual time while its practice log writes to a temporary directory,
// and the resulting SQLite file is then read back and compared with what was played. The usual
// path is to build the game, press and release circles with time advanced in between, destroy the
// game so the record is flushed, and only then query it. Two tests also read or change the file
// while the game is running, so they poll until the writer's thread has caught up. The last one
// goes through the production services and a settings file instead of the fixture.
constexpr auto game_version_text = "0.0.0-test";

// A game on virtual time that records into `dir`/practice.sqlite.
std::unique_ptr<GameFixture> recording_game(const QTemporaryDir& dir,
                                            std::shared_ptr<Random> random,
                                            const PracticeOptions& options = {}) {
    // This local handle is gone when the function returns, so it does not keep the log alive after
    // the fixture is destroyed.
    std::shared_ptr<PracticeLog> log =
        open_practice_log(dir.path(), QString::fromLatin1(game_version_text));
    auto fixture = std::make_unique<GameFixture>(GameFixture::saved_english,
                                                 QStringList{QStringLiteral("halvoro")},
                                                 std::move(random), options, log);
    // Loading is finished here, so each test receives a game in which a difficulty can be chosen
    // at once.
    fixture->finish_loading();
    return fixture;
}

// Ends the game as closing the window does: the record is flushed and closed.
void close_game(std::unique_ptr<GameFixture>& fixture) {
    // The pointer is null afterwards, and references taken from the fixture, such as a test's
    // `game` or `time`, must not be used again.
    fixture.reset();
}

} // namespace

class TestGameRecord : public QObject {
    Q_OBJECT

private slots:
    // Makes a single press whose offset, drift, reaction and hold are all different numbers, so a
    // value written to the wrong column shows up.
    void a_press_made_in_play_is_kept_with_every_column() {
        QTemporaryDir dir;
        auto fixture = recording_game(dir, levels_of({five_apart}));
        play_preset(*fixture->game, normal_preset);
        const CircleRecord circle = first_of_kind(*fixture->game, Action::long_press);
        // Virtual time moves only when told to, so reaction_ms can be compared exactly with 1500
        // below.
        fixture->time->advance(1'500); // the player looks for the circle: the reaction time
        // The offset from the centre is what press_dx_px and press_dy_px must hold, signs
        // included.
        fixture->press_at(centre_of(circle) + QPoint(6, -8));
        // Drift is measured from the point of the press, not from the centre: a move of (9, 12)
        // gives sqrt(81 + 144) = 15.
        fixture->move_to(centre_of(circle) + QPoint(6 + 9, -8 + 12), Qt::LeftButton); // 15 px
        // Coming back to 3 px from the press point shows that stray_px keeps the largest distance,
        // not the latest one.
        fixture->move_to(centre_of(circle) + QPoint(6, -8 + 3), Qt::LeftButton);
        fixture->time->advance(620);
        fixture->release_at(centre_of(circle) + QPoint(6, -8));
        // A miss leaves no row in presses, but it is counted in the session's stray_presses.
        fixture->press_at(QPoint(400, 40)); // hits no circle
        fixture->release_at(QPoint(400, 40));
        close_game(fixture);

        RecordReader record(dir.filePath(QStringLiteral("practice.sqlite")));
        QVERIFY2(record.is_open(), qPrintable(record.error()));
        QCOMPARE(record.value(QStringLiteral("SELECT COUNT(*) FROM presses")).toInt(), 1);
        const QVariantMap press = record.row(QStringLiteral("SELECT * FROM presses"));
        QCOMPARE(press.value(QStringLiteral("level")).toInt(), 1);
        QCOMPARE(press.value(QStringLiteral("difficulty")).toString(), u"normal");
        QCOMPARE(press.value(QStringLiteral("label")).toString(), u"long");
        QCOMPARE(press.value(QStringLiteral("circle_x_px")).toInt(), circle.x);
        QCOMPARE(press.value(QStringLiteral("circle_y_px")).toInt(), circle.y);
        QCOMPARE(press.value(QStringLiteral("threshold_ms")).toInt(), 850);
        QCOMPARE(press.value(QStringLiteral("tolerance_ms")).toInt(), 200);
        QCOMPARE(press.value(QStringLiteral("hold_ms")).toInt(), 620);
        // The error is hold minus threshold, 620 - 850 = -230, so a negative value means released
        // too early for a long press.
        QCOMPARE(press.value(QStringLiteral("error_ms")).toInt(), -230);
        // The circle asks for a long press and 620 ms stays below the 850 ms threshold, so the
        // judgment is wrong.
        QCOMPARE(press.value(QStringLiteral("judged_right")).toInt(), 0);
        QCOMPARE(press.value(QStringLiteral("pointer")).toString(), u"mouse");
        QCOMPARE(press.value(QStringLiteral("press_dx_px")).toInt(), 6);
        QCOMPARE(press.value(QStringLiteral("press_dy_px")).toInt(), -8);
        QCOMPARE(press.value(QStringLiteral("stray_px")).toDouble(), 15.0);
        QCOMPARE(press.value(QStringLiteral("reaction_ms")).toInt(), 1'500);
        QVERIFY(is_utc_text(press.value(QStringLiteral("pressed_utc")).toString()));

        const QVariantMap session = record.row(QStringLiteral("SELECT * FROM sessions"));
        QCOMPARE(session.value(QStringLiteral("language")).toString(), u"en");
        QCOMPARE(session.value(QStringLiteral("difficulty")).toString(), u"normal");
        QCOMPARE(session.value(QStringLiteral("game_version")).toString(),
                 QString::fromLatin1(game_version)); // the game names its own version
        QCOMPARE(session.value(QStringLiteral("presses")).toInt(), 1);
        QCOMPARE(session.value(QStringLiteral("stray_presses")).toInt(), 1);
        // Only one of the level's five circles was pressed, so the level does not count as
        // completed.
        QCOMPARE(session.value(QStringLiteral("levels_completed")).toInt(), 0);
        QVERIFY(is_utc_text(session.value(QStringLiteral("ended_utc")).toString()));
    }

    void each_choice_of_a_difficulty_starts_a_session_of_its_own() {
        QTemporaryDir dir;
        const std::vector<Spot> six{{150, 150}, {400, 150}, {650, 150},
                                    {150, 450}, {400, 450}, {650, 450}};
        // One layout each for level 1, level 2 and the level that opens under the second
        // difficulty.
        auto fixture = recording_game(dir, levels_of({five_apart, six, six}));
        Halvoro& game = *fixture->game;
        play_preset(game, normal_preset);
        for (const Spot& spot : five_apart) { // level 1 complete: one level, five presses
            fixture->press_at(QPoint(spot.x, spot.y));
            // Every circle gets the same short hold, whatever it asks for: a wrongly judged press
            // still finishes its circle and counts as a press.
            fixture->time->advance(100);
            fixture->release_at(QPoint(spot.x, spot.y));
        }
        // Carries the clock past the pause between levels; the check below would otherwise still
        // see level 1.
        fixture->time->advance(900);
        QCOMPARE(game.current_level(), 2);
        game.change_language(); // ends the session in the middle of level 2
        QTest::mouseClick(fixture->button_with_text(QStringLiteral("中文")), Qt::LeftButton);
        // The change of language leads through loading again, which must be over before a
        // difficulty can be chosen.
        fixture->finish_loading();
        // Nothing is pressed after this choice, so the second session shows that a row is written
        // and ended even with no presses in it.
        play_preset(game, hard_preset);
        close_game(fixture);

        RecordReader record(dir.filePath(QStringLiteral("practice.sqlite")));
        const QList<QVariantList> sessions = record.rows(QStringLiteral(
            "SELECT language, difficulty, levels_completed, presses, ended_utc IS NOT NULL "
            "FROM sessions ORDER BY id"));
        QCOMPARE(sessions.size(), 2);
        // The columns are language, difficulty, levels completed, presses and whether an end time
        // is set: five presses finished level 1, and level 2 was left untouched.
        QCOMPARE(sessions[0], (QVariantList{u"en"_qs, u"normal"_qs, 1, 5, 1}));
        QCOMPARE(sessions[1], (QVariantList{u"zh"_qs, u"hard"_qs, 0, 0, 1}));
    }

    // The player deletes the record from the progress window while a game runs: the game's
    // session row goes with everything else, and what the game reports next must still be kept.
    void a_game_records_on_after_the_record_is_deleted_under_it() {
        QTemporaryDir dir;
        const std::vector<Spot> six{{150, 150}, {400, 150}, {650, 150},
                                    {150, 450}, {400, 450}, {650, 450}};
        auto fixture = recording_game(dir, levels_of({five_apart, six}));
        Halvoro& game = *fixture->game;
        const QString path = dir.filePath(QStringLiteral("practice.sqlite"));
        play_preset(game, normal_preset);
        const auto press = [&](const Spot& spot) {
            fixture->press_at(QPoint(spot.x, spot.y));
            fixture->time->advance(100);
            fixture->release_at(QPoint(spot.x, spot.y));
        };
        press(five_apart[0]);
        press(five_apart[1]);
        // The writer opens the file on its own thread: each look opens it afresh.
        const auto presses_in_file = [&] {
            return RecordReader(path).value(QStringLiteral("SELECT COUNT(*) FROM presses"));
        };
        // Polls until both presses have reached the file. Without the wait, the erase below could
        // run before they were written and report fewer than two.
        QTRY_COMPARE(presses_in_file(), QVariant(2));
        // Kept for the end of the test, where the session row written after the delete must carry
        // this same start time.
        const QString started =
            RecordReader(path).value(QStringLiteral("SELECT started_utc FROM sessions")).toString();
        QVERIFY(is_utc_text(started));

        const progress::EraseResult erased = progress::erase_all_records(path);
        QVERIFY2(erased.ok(), qPrintable(erased.error));
        QCOMPARE(erased.presses, 2);
        QCOMPARE(erased.sessions, 1);

        // Starts at index 2 because the first two circles were already pressed before the delete.
        for (std::size_t i = 2; i < five_apart.size(); ++i) // level 1 complete
            press(five_apart[i]);
        fixture->time->advance(900);
        QCOMPARE(game.current_level(), 2);
        // The point lies midway between the two rows of circles, 150 px from the nearest centres
        // at (400, 150) and (400, 450).
        fixture->press_at(QPoint(400, 300)); // hits no circle of level 2: a stray press
        fixture->release_at(QPoint(400, 300));
        press(six[0]);
        close_game(fixture);

        // One session again, started when the game started it, holding what came after the
        // delete: three presses of level 1, its completion, and level 2's press and stray press.
        RecordReader record(path);
        QCOMPARE(record.value(QStringLiteral("SELECT COUNT(*) FROM sessions")).toInt(), 1);
        const QVariantMap session = record.row(QStringLiteral("SELECT * FROM sessions"));
        QCOMPARE(session.value(QStringLiteral("started_utc")).toString(), started);
        QCOMPARE(session.value(QStringLiteral("difficulty")).toString(), u"normal");
        // Three presses of level 1 plus one of level 2; the two erased ones must not be counted
        // again, which would give 6.
        QCOMPARE(session.value(QStringLiteral("presses")).toInt(), 4);
        QCOMPARE(session.value(QStringLiteral("levels_completed")).toInt(), 1);
        QCOMPARE(session.value(QStringLiteral("stray_presses")).toInt(), 1);
        QVERIFY(!session.value(QStringLiteral("ended_utc")).isNull());
        const QList<QVariantList> presses = record.rows(
            QStringLiteral("SELECT session_id, level, circle_x_px, circle_y_px FROM presses"
                           " ORDER BY id"));
        // The id is read from the row, so the test does not depend on which number the session
        // gets after the delete.
        const QVariant id = session.value(QStringLiteral("id"));
        QCOMPARE(presses, (QList<QVariantList>{{id, 1, five_apart[2].x, five_apart[2].y},
                                               {id, 1, five_apart[3].x, five_apart[3].y},
                                               {id, 1, five_apart[4].x, five_apart[4].y},
                                               {id, 2, six[0].x, six[0].y}}));
    }

    // A therapist renames a patient, then deletes them, in the progress window while the
    // patient's game plays on: the rename keeps the presses with the same player, and after the
    // delete the game records them as a new player of the name it was started with.
    void a_game_records_on_as_its_player_is_renamed_and_deleted() {
        QTemporaryDir dir;
        PracticeOptions options;
        options.player = QStringLiteral("Ana");
        auto fixture = recording_game(dir, levels_of({five_apart}), options);
        const QString path = dir.filePath(QStringLiteral("practice.sqlite"));
        play_preset(*fixture->game, normal_preset);
        // Each call of `press` takes the next circle. The test makes four presses of the five
        // available, so level 1 is never completed.
        std::size_t next = 0;
        const auto press = [&] {
            const Spot& spot = five_apart[next++];
            fixture->press_at(QPoint(spot.x, spot.y));
            fixture->time->advance(100);
            fixture->release_at(QPoint(spot.x, spot.y));
        };
        const auto count = [&](const char* sql) {
            return RecordReader(path).value(QLatin1StringView(sql)).toInt();
        };
        press();
        // The player can be looked up only once the writer has stored the first press and the rows
        // it belongs to.
        QTRY_COMPARE(count("SELECT COUNT(*) FROM presses"), 1);
        const qint64 ana = RecordReader(path)
                               .value(QStringLiteral("SELECT id FROM players WHERE name = 'Ana'"))
                               .toLongLong();
        // A missing player would read as a null value and convert to 0.
        QVERIFY(ana > 0);

        const progress::PlayerChangeResult renamed =
            progress::rename_player(path, ana, QStringLiteral("Anabel"));
        QVERIFY2(renamed.ok(), qPrintable(renamed.error));
        press();
        QTRY_COMPARE(count("SELECT COUNT(*) FROM presses"), 2);
        // Both presses must lead to one player. Had the game looked its player up by the old name
        // after the rename, a second player would appear here.
        QCOMPARE(count("SELECT COUNT(DISTINCT s.player_id) FROM presses p"
                       " JOIN sessions s ON s.id = p.session_id"),
                 1);
        QCOMPARE(RecordReader(path).value(
                     QStringLiteral("SELECT name FROM players WHERE id = %1").arg(ana)),
                 QVariant(u"Anabel"_qs));

        // Erases by id, so the player is found under the new name, and both presses, made before
        // and after the rename, go.
        const progress::EraseResult erased = progress::erase_player(path, ana);
        QVERIFY2(erased.ok(), qPrintable(erased.error));
        QCOMPARE(erased.presses, 2);
        QCOMPARE(erased.sessions, 1);
        press();
        press();
        close_game(fixture);

        RecordReader record(path);
        // The new name must not come back: the running game knows only the name it was started
        // with.
        QCOMPARE(record.value(QStringLiteral("SELECT COUNT(*) FROM players WHERE name = 'Anabel'")),
                 QVariant(0));
        // Sets the session's own counter beside the number of press rows joined to it, so the two
        // must agree. A second player or session with presses would add another row to the result.
        const QList<QVariantList> kept = record.rows(QStringLiteral(
            "SELECT pl.name, pl.name_key, s.presses, COUNT(p.id) FROM players pl"
            " JOIN sessions s ON s.player_id = pl.id JOIN presses p ON p.session_id = s.id"
            " GROUP BY pl.id, s.id"));
        QCOMPARE(kept, (QList<QVariantList>{{u"Ana"_qs, u"ana"_qs, 2, 2}}));
    }

    void three_hundred_levels_leave_one_row_per_judged_press() {
        QTemporaryDir dir;
        // A fixed seed gives the same circles on every run, so a failure can be repeated.
        auto fixture = recording_game(dir, std::make_shared<SeededRandom>(7));
        Halvoro& game = *fixture->game;
        VirtualTime& time = *fixture->time;
        // The robot has no clock of its own; holds and waits pass through this callback to the
        // game's virtual time.
        Robot robot(game, [&time](int ms) { time.advance(ms); });
        QVERIFY(robot.choose_difficulty(0));
        constexpr int levels = 300;
        long long judged = 0;
        for (int level = 1; level <= levels; ++level) {
            // Taken anew for each level, since the circles and their number may differ from one to
            // the next.
            const std::vector<CircleRecord> circles = game.current_circles();
            // Mixes both judgments: with five circles, those at 0 and 3 are held wrongly and the
            // others rightly.
            for (std::size_t i = 0; i < circles.size(); ++i)
                robot.play_circle(circles[i], i % 3 == 0 ? Robot::Hold::wrong : Robot::Hold::right);
            // Right and wrong holds alike count as judged, so each circle adds exactly one
            // expected row.
            judged += static_cast<long long>(circles.size());
            time.advance(800);
        }
        // Confirms that no level got stuck, without which the totals below would mean little.
        QCOMPARE(game.current_level(), levels + 1);
        close_game(fixture);

        RecordReader record(dir.filePath(QStringLiteral("practice.sqlite")));
        QCOMPARE(record.value(QStringLiteral("SELECT COUNT(*) FROM presses")).toLongLong(), judged);
        QCOMPARE(record.value(QStringLiteral("SELECT presses FROM sessions")).toLongLong(), judged);
        QCOMPARE(record.value(QStringLiteral("SELECT levels_completed FROM sessions")).toInt(),
                 levels);
        // Level 301 is already open when the game closes, but nothing was pressed in it, so the
        // highest level recorded is 300.
        QCOMPARE(record.value(QStringLiteral("SELECT MAX(level) FROM presses")).toInt(), levels);
    }

    void a_database_is_opened_only_with_the_record_on_and_a_session() {
        QTemporaryDir home;
        // Both variables must be set before the services are built, so that settings and data are
        // looked for under the temporary home and not in the user's own directories.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
        // Opening a file for writing does not create its parent directories.
        QDir().mkpath(home.filePath(QStringLiteral("config/halvoro")));
        QFile conf(home.filePath(QStringLiteral("config/halvoro/halvoro.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[practice]\nkeep_record=false\n");
        // Closing writes the buffered text out before the services read the settings.
        conf.close();
        {
            const Services services = Services::production({QByteArrayLiteral("halvoro")});
            QCOMPARE(services.options.keep_record, false);
            // A session is started on purpose: with the record off, even that must leave nothing
            // on disk.
            services.practice_log->start_session({u"en"_qs, u"easy"_qs, u"1"_qs, {}});
            services.practice_log->close();
        }
        // Proves that the redirection took effect; otherwise the checks for a missing directory
        // would be looking at the real one.
        QVERIFY(default_record_dir().startsWith(home.filePath(QStringLiteral("data/"))));
        QVERIFY(!QFile::exists(default_record_dir()));
        // And with it on, the same call opens one, but only for a session: a run that ends
        // before any difficulty is chosen leaves no file behind.
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write("[practice]\nkeep_record=true\n");
        conf.close();
        Services::production({QByteArrayLiteral("halvoro")}).practice_log->close();
        QVERIFY(!QFile::exists(default_record_dir()));
        {
            const Services services = Services::production({QByteArrayLiteral("halvoro")});
            QCOMPARE(services.options.keep_record, true);
            services.practice_log->start_session({u"en"_qs, u"easy"_qs, u"1"_qs, {}});
            // Closing the log finishes its writing, so the file can be checked for right after
            // this block.
            services.practice_log->close();
        }
        QVERIFY2(QFile::exists(default_record_dir() + QStringLiteral("/practice.sqlite")),
                 qPrintable(default_record_dir()));
    }
};

// Supplies main(), which runs the slots in the order they are declared. The moc include below is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestGameRecord)
#include "test_game_record.moc"
