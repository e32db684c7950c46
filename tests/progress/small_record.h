// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace halvoro::progress::testing {

// The small record most tests read, small enough to add up by hand: two players, four sessions,
// eight presses (hold - threshold in brackets).
//   player 1 'Ana "Quick", Jr.', player 2 "小明" line feed "Li"
//   session 1, player 1, normal, 2026-03-01 09:00Z, 1 level, threshold 850, tolerance 200:
//     a short mouse 595 (-255) right, reaction 400    b short mouse 900 (+50) wrong, 600
//     c long  mouse 1000 (+150) right, 500             d long  touch 800 (-50) wrong, 700
//   session 2, player 2, hard, 2026-03-01 22:30Z, 2 levels, threshold 900, tolerance 100:
//     e short pen 700 (-200) right, 300                f long  pen 1000 (+100) right, 500
//   session 3, player 1, easy, 2026-03-02 23:30Z: no presses
//   session 4, player 2, easy, 2026-03-03 08:00Z, threshold 800, tolerance 300:
//     g short touch 800 (0) wrong: a hold of the threshold is long, 1000
//   and h, a press of session 77, which the record does not list: short mouse 100 (-750)
void write_small_record(const QString& path);

// A record whose kinds of press pull apart, so that any figure that mixed them would differ
// clearly from each kind's own. All hard, threshold 900, tolerance 100, every press right:
//   session 1, 2026-12-16 05:00Z, mouse: short holds 614, 613, 612 (-286, -287, -288), reaction
//     446 each; long holds 1079, 1080, 1081, 1079, 1080, 1081 (+179 .. +181), reaction 600.
//     Short: mean -287, deviation sqrt(2/3) = 0.8; long: mean +180, deviation 0.8. Mixed, they
//     would read mean +24 (219 / 9) and deviation 220.
//   session 2, 2026-12-16 09:00Z, touch: short holds 620, 619 (-280, -281), reactions 446 and
//     447; long hold 1100 (+200), reaction 600.
// Every session falls on one day, and the short presses' mean reaction moves by half a
// millisecond, from 446 to 446.5.
void write_apart_record(const QString& path);

// The small record's CSV, byte for byte.
extern const QByteArray small_record_csv;
// Its sessions' CSV, byte for byte.
extern const QByteArray small_sessions_csv;

// The header and these rows (counted from 1) of a whole export.
QByteArray rows_of(const QByteArray& whole, const QList<int>& rows);

} // namespace halvoro::progress::testing
