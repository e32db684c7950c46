// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_queue.h"

#include <QString>

namespace halvoro {

// The writer thread's whole life: opens the record in `dir`, then writes what the queue brings
// in batches until the queue is closed and everything in it is written, then closes the file.
// When the record cannot be kept it says so in one line on standard error and refuses the queue.
void run_record_writer(RecordQueue& queue, const QString& dir);

} // namespace halvoro
