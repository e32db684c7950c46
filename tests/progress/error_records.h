// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

namespace halvoro::progress::testing {

// Sessions of the widths record, each spreading (errors and tolerance band) so that alone it
// needs the bin width named; then one of long presses alone, and one with no presses.
struct WidthSession {
    qint64 bin_ms;
    int low_error_ms, high_error_ms, tolerance_ms;
};
// The bands reach from -tolerance to +tolerance, within the errors here.
inline constexpr std::array<WidthSession, 6> width_sessions{{
    {1, -20, 25, 15},          // 46 bins of 1 ms
    {2, -70, 40, 30},          // 111 of 1 ms would be too many; 56 of 2
    {5, -150, 100, 60},        // 126 of 2; 51 of 5
    {10, -400, 180, 150},      // 117 of 5; 59 of 10
    {50, -2100, 800, 100},     // 146 of 20; 59 of 50
    {1000, -4000, 30000, 200}, // 69 of 500; 35 of 1000
}};
inline constexpr int width_presses_per_session = 120;
inline constexpr int long_only_presses = 40;
inline constexpr qint64 long_only_session = qint64(width_sessions.size()) + 1;
inline constexpr qint64 pressless_session = long_only_session + 1;

// Writes the widths record at `path`: the sessions above in order, their presses scattered
// over each session's range (both labels, every pointer, judged either way), then the session
// of long presses alone and the one without presses.
void write_widths_record(const QString& path);

// Two sessions of one short press each, +50 ms; the second's error then set past 32 bits, its
// square past 64: SQL sums that square in floating point, a summary cannot hold it.
inline constexpr qint64 wide_error_ms = 5000000000;
void write_wide_record(const QString& path);

} // namespace halvoro::progress::testing
