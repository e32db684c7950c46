// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace halvoro::progress {

// A query's rows, or the words of its failure (a record can be cut short past its first page,
// and only a query that reaches the damage finds it).
template <typename T> struct Fetched {
    T value{};
    QString error;
    bool ok() const { return error.isEmpty(); }
};

} // namespace halvoro::progress
