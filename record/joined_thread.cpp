// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/joined_thread.h"

#include <pthread.h>

#include <utility>

namespace halvoro {

std::thread start_joined_thread(const char* name, std::function<void()> work) {
    std::thread thread(std::move(work));
    // Named from here, so the name is there as soon as this returns. A name the system refuses
    // leaves the thread unnamed; it works all the same.
    pthread_setname_np(thread.native_handle(), name);
    return thread;
}

} // namespace halvoro
