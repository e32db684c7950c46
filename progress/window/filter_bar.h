// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/session_choice.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QDateEdit;

namespace halvoro::progress {

// The window's filters beside the player chooser: a range of days (each end on or off, dates
// in the window's locale), the difficulties and the pointers. Every box starts on, so the
// window shows the whole record until the player narrows it; at least one difficulty and one
// pointer stay on, since none would show nothing.
class FilterBar : public QWidget {
    Q_OBJECT

public:
    FilterBar(const Formatter& format, QWidget* parent);

    SessionChoice choice() const;
    // Sets every filter as the player's own changes would, and says so once.
    void set_choice(const SessionChoice& choice);
    // The days a date starts on when its end is turned on: the record's first and last.
    void set_record_days(const QDate& first, const QDate& last);

    QCheckBox* from_box() const { return from_check; }
    QCheckBox* to_box() const { return to_check; }
    QDateEdit* from_edit() const { return from_date; }
    QDateEdit* to_edit() const { return to_date; }
    QCheckBox* difficulty_box(std::size_t index) const { return difficulty_checks[index]; }
    QCheckBox* pointer_box(Pointer pointer) const { return pointer_checks[index_of(pointer)]; }

signals:
    void changed();

private:
    // Keeps the last box of a group on, and the date edits enabled with their ends.
    void settle();
    void on_change();

    QCheckBox* from_check = nullptr;
    QCheckBox* to_check = nullptr;
    QDateEdit* from_date = nullptr;
    QDateEdit* to_date = nullptr;
    std::array<QCheckBox*, 3> difficulty_checks{};
    std::array<QCheckBox*, pointer_count> pointer_checks{};
    bool quiet = false;
};

} // namespace halvoro::progress
