// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/core/display_format.h"
#include "progress/core/goals.h"

#include <QDialog>

#include <array>
#include <functional>

class QSpinBox;

namespace halvoro::progress {

// A therapist's goals for one player: for short and for long presses, a share right to reach and
// a spread to stay under, each one "No goal" at its lowest. Saving hands them to `save`.
class GoalsDialog : public QDialog {
public:
    GoalsDialog(const Formatter& format, const QString& shown_name, const PlayerGoals& current,
                QWidget* parent);

    // The goals as the boxes hold them now.
    PlayerGoals goals() const;
    QSpinBox* share_box(Label label) const { return share_boxes[index_of(label)]; }
    QSpinBox* spread_box(Label label) const { return spread_boxes[index_of(label)]; }

    std::function<void(const PlayerGoals& goals)> save;

private:
    std::array<QSpinBox*, label_count> share_boxes{};
    std::array<QSpinBox*, label_count> spread_boxes{};
};

} // namespace halvoro::progress
