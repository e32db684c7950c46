// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <thread>

namespace halvoro {

// A thread of the record's that its owner joins, named `name` (at most 15 bytes, as the system
// shows it). Joining waits until the thread has ended whole, the libraries' own cleanup of what
// they kept for that thread included (libpq's OpenSSL keeps random-number state per thread);
// QThread::wait() returns before that, while the thread still runs it, so a program that ends
// right after could end in the middle of it.
std::thread start_joined_thread(const char* name, std::function<void()> work);

} // namespace halvoro
