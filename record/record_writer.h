// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/record_queue.h"

#include <QString>

namespace halvoro {

class RecordStore;

// The writer thread's whole life: opens `store`, then writes what the queue brings in batches
// until the queue is closed and everything in it is written, then closes it. When the record
// cannot be kept it says so in one line on standard error, and beside the record in `dir`, and
// refuses the queue.
void run_record_writer(RecordQueue& queue, RecordStore& store, const QString& dir);

// The same for the machine's SQLite record in `dir`.
void run_record_writer(RecordQueue& queue, const QString& dir);

} // namespace halvoro
