// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/tally.h"

#include <algorithm>
#include <cmath>

namespace halvoro::progress {

Tally& Tally::operator+=(const Tally& other) {
    presses += other.presses;
    right += other.right;
    error_sum_ms += other.error_sum_ms;
    error_square_sum_ms2 += other.error_square_sum_ms2;
    reaction_sum_ms += other.reaction_sum_ms;
    return *this;
}

std::optional<double> Tally::share_right() const {
    if (presses == 0)
        return std::nullopt;
    return double(right) / double(presses);
}

std::optional<double> Tally::mean_error_ms() const {
    if (presses == 0)
        return std::nullopt;
    return double(error_sum_ms) / double(presses);
}

std::optional<double> Tally::error_deviation_ms() const {
    if (presses == 0)
        return std::nullopt;
    // n * sum(x^2) - sum(x)^2 over n^2: one division at the end keeps the variance of equal
    // errors at exactly zero. Long double holds n * sum(x^2) of a million presses held for
    // minutes without losing the difference.
    const long double n = presses;
    const long double sum = error_sum_ms;
    const long double spread = n * static_cast<long double>(error_square_sum_ms2) - sum * sum;
    return double(std::sqrt(std::max(spread, 0.0L)) / n);
}

std::optional<double> Tally::mean_reaction_ms() const {
    if (presses == 0)
        return std::nullopt;
    return double(reaction_sum_ms) / double(presses);
}

} // namespace halvoro::progress
