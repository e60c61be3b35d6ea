/*
 * Sizes a pool and runs one body on each of its threads at the lowest priority until join() has
 * waited for them all.
 */
#include "platform/LowestPriorityThreads.h"

#include "platform/LowestPriority.h"

#include <algorithm>

namespace arvenhold::platform {

unsigned poolThreadCount(unsigned wanted, unsigned atLeast) {
    const unsigned count = wanted != 0 ? wanted : std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0, hence the 1u. Wanted 2 with atLeast 4 gives 4.
    return std::max({count, atLeast, 1u});
}

void LowestPriorityThreads::start(unsigned count, const std::function<void()>& body) {
    threads_.reserve(threads_.size() + count);
    for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back([body] {
            setCurrentThreadToLowestPriority();
            body();
        });
    }
}

void LowestPriorityThreads::join() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    // Makes started() false again.
    threads_.clear();
}

}  // namespace arvenhold::platform
