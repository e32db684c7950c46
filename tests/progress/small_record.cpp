// SPDX-License-Identifier: GPL-3.0-or-later
#include "small_record.h"

#include "record_fixture.h"

#include <array>

namespace halvoro::progress::testing {

namespace {

struct SmallPress {
    qint64 session;
    const char* pressed_utc;
    int level;
    const char* difficulty;
    int circle_index, x, y;
    const char* label;
    int threshold, tolerance, hold;
    bool right;
    const char* pointer;
    int dx, dy;
    double stray;
    int reaction;
};

constexpr std::array<SmallPress, 8> presses{{
    {1, "2026-03-01T09:00:01.400Z", 1, "normal", 0, 120, 200, "short", 850, 200, 595, true, "mouse",
     3, -4, 3.5, 400},
    {1, "2026-03-01T09:00:02.895Z", 1, "normal", 1, 300, 150, "short", 850, 200, 900, false,
     "mouse", -7, 2, 0.1, 600},
    {1, "2026-03-01T09:00:04.395Z", 1, "normal", 2, 480, 420, "long", 850, 200, 1000, true, "mouse",
     0, 0, 0, 500},
    {1, "2026-03-01T09:00:05.895Z", 1, "normal", 3, 640, 260, "long", 850, 200, 800, false, "touch",
     12, -9, 12, 700},
    {2, "2026-03-01T22:30:00.300Z", 2, "hard", 0, 200, 300, "short", 900, 100, 700, true, "pen", 1,
     1, 0.25, 300},
    {2, "2026-03-01T22:30:01.500Z", 2, "hard", 1, 560, 330, "long", 900, 100, 1000, true, "pen", -2,
     5, 7.75, 500},
    {4, "2026-03-03T08:00:01.000Z", 1, "easy", 0, 400, 300, "short", 800, 300, 800, false, "touch",
     20, -20, 1.5, 1000},
    {77, "2026-03-03T08:00:02.000Z", 1, "normal", 1, 100, 100, "short", 850, 200, 100, true,
     "mouse", 0, 0, 0, 100},
}};

} // namespace

void write_small_record(const QString& path) {
    FixtureRecord record(path);
    const qint64 ana = record.add_player(QStringLiteral("Ana \"Quick\", Jr."),
                                         QStringLiteral("2026-03-01T08:59:00.000Z"));
    const qint64 li =
        record.add_player(QStringLiteral("小明\nLi"), QStringLiteral("2026-03-01T22:29:00.000Z"));
    const auto session = [&](qint64 player, const char* started, const char* difficulty,
                             int levels) {
        SessionRow row;
        row.player_id = player;
        row.started_utc = QLatin1StringView(started);
        row.difficulty = QLatin1StringView(difficulty);
        row.levels_completed = levels;
        return record.add_session(row);
    };
    session(ana, "2026-03-01T09:00:00.000Z", "normal", 1);
    session(li, "2026-03-01T22:30:00.000Z", "hard", 2);
    session(ana, "2026-03-02T23:30:00.000Z", "easy", 0);
    session(li, "2026-03-03T08:00:00.000Z", "easy", 0);
    for (const SmallPress& press : presses) {
        PressRow row;
        row.session_id = press.session;
        row.pressed_utc = QLatin1StringView(press.pressed_utc);
        row.level = press.level;
        row.difficulty = QLatin1StringView(press.difficulty);
        row.circle_index = press.circle_index;
        row.circle_x_px = press.x;
        row.circle_y_px = press.y;
        row.label = QLatin1StringView(press.label);
        row.threshold_ms = press.threshold;
        row.tolerance_ms = press.tolerance;
        row.hold_ms = press.hold;
        row.judged_right = press.right;
        row.pointer = QLatin1StringView(press.pointer);
        row.press_dx_px = press.dx;
        row.press_dy_px = press.dy;
        row.stray_px = press.stray;
        row.reaction_ms = press.reaction;
        record.add_press(row);
    }
}

void write_apart_record(const QString& path) {
    FixtureRecord record(path);
    constexpr int threshold_ms = 900;
    constexpr int tolerance_ms = 100;
    constexpr int long_reaction_ms = 600;
    const auto add_session = [&](const char* started) {
        SessionRow row;
        row.started_utc = QLatin1StringView(started);
        row.difficulty = QStringLiteral("hard");
        row.levels_completed = 1;
        return record.add_session(row);
    };
    const auto add_press = [&](qint64 session, const char* pointer, const char* label, int hold,
                               int reaction) {
        PressRow row;
        row.session_id = session;
        row.pressed_utc = QStringLiteral("2026-12-16T05:00:01.000Z");
        row.difficulty = QStringLiteral("hard");
        row.label = QLatin1StringView(label);
        row.threshold_ms = threshold_ms;
        row.tolerance_ms = tolerance_ms;
        row.hold_ms = hold;
        row.judged_right = true;
        row.pointer = QLatin1StringView(pointer);
        row.reaction_ms = reaction;
        record.add_press(row);
    };
    const qint64 first = add_session("2026-12-16T05:00:00.000Z");
    for (const int hold : {614, 613, 612})
        add_press(first, "mouse", "short", hold, 446);
    for (const int hold : {1079, 1080, 1081, 1079, 1080, 1081})
        add_press(first, "mouse", "long", hold, long_reaction_ms);
    const qint64 second = add_session("2026-12-16T09:00:00.000Z");
    add_press(second, "touch", "short", 620, 446);
    add_press(second, "touch", "short", 619, 447);
    add_press(second, "touch", "long", 1100, long_reaction_ms);
}

// Quoted: a name with a comma and quotes, a name with a line feed. Left empty: the player and
// start of a session the record does not list. Doubles in their shortest digits.
const QByteArray small_record_csv =
    "press_id,session_id,player,session_started_utc,pressed_utc,level,difficulty,circle_index,"
    "circle_x_px,circle_y_px,label,threshold_ms,tolerance_ms,hold_ms,error_ms,judged_right,"
    "pointer,press_dx_px,press_dy_px,stray_px,reaction_ms\r\n"
    "1,1,\"Ana \"\"Quick\"\", Jr.\",2026-03-01T09:00:00.000Z,2026-03-01T09:00:01.400Z,1,normal,0,"
    "120,200,short,850,200,595,-255,1,mouse,3,-4,3.5,400\r\n"
    "2,1,\"Ana \"\"Quick\"\", Jr.\",2026-03-01T09:00:00.000Z,2026-03-01T09:00:02.895Z,1,normal,1,"
    "300,150,short,850,200,900,50,0,mouse,-7,2,0.1,600\r\n"
    "3,1,\"Ana \"\"Quick\"\", Jr.\",2026-03-01T09:00:00.000Z,2026-03-01T09:00:04.395Z,1,normal,2,"
    "480,420,long,850,200,1000,150,1,mouse,0,0,0,500\r\n"
    "4,1,\"Ana \"\"Quick\"\", Jr.\",2026-03-01T09:00:00.000Z,2026-03-01T09:00:05.895Z,1,normal,3,"
    "640,260,long,850,200,800,-50,0,touch,12,-9,12,700\r\n"
    "5,2,\"\xE5\xB0\x8F\xE6\x98\x8E\nLi\",2026-03-01T22:30:00.000Z,2026-03-01T22:30:00.300Z,2,"
    "hard,0,200,300,short,900,100,700,-200,1,pen,1,1,0.25,300\r\n"
    "6,2,\"\xE5\xB0\x8F\xE6\x98\x8E\nLi\",2026-03-01T22:30:00.000Z,2026-03-01T22:30:01.500Z,2,"
    "hard,1,560,330,long,900,100,1000,100,1,pen,-2,5,7.75,500\r\n"
    "7,4,\"\xE5\xB0\x8F\xE6\x98\x8E\nLi\",2026-03-03T08:00:00.000Z,2026-03-03T08:00:01.000Z,1,"
    "easy,0,400,300,short,800,300,800,0,0,touch,20,-20,1.5,1000\r\n"
    "8,77,,,2026-03-03T08:00:02.000Z,1,normal,1,100,100,short,850,200,100,-750,1,mouse,0,0,0,"
    "100\r\n";

// The small record's sessions' CSV, byte for byte: the sessions' own rows keep no presses.
const QByteArray small_sessions_csv =
    "session_id,player,started_utc,ended_utc,difficulty,levels_completed,presses,"
    "stray_presses,ended_cleanly\r\n"
    "1,\"Ana \"\"Quick\"\", Jr.\",2026-03-01T09:00:00.000Z,,normal,1,0,0,0\r\n"
    "2,\"\xE5\xB0\x8F\xE6\x98\x8E\nLi\",2026-03-01T22:30:00.000Z,,hard,2,0,0,0\r\n"
    "3,\"Ana \"\"Quick\"\", Jr.\",2026-03-02T23:30:00.000Z,,easy,0,0,0,0\r\n"
    "4,\"\xE5\xB0\x8F\xE6\x98\x8E\nLi\",2026-03-03T08:00:00.000Z,,easy,0,0,0,0\r\n";

// The header and these rows (counted from 1) of a whole export; a quoted field holds no CRLF.
QByteArray rows_of(const QByteArray& whole, const QList<int>& rows) {
    const QList<QByteArray> lines = whole.split('\n');
    QList<QByteArray> records;
    QByteArray record;
    for (const QByteArray& line : lines) {
        record += line;
        if (record.endsWith('\r')) {
            records << record + '\n';
            record.clear();
        } else if (!line.isEmpty() || !record.isEmpty()) {
            record += '\n';
        }
    }
    QByteArray chosen = records.value(0);
    for (const int row : rows)
        chosen += records.value(row);
    return chosen;
}

} // namespace halvoro::progress::testing
