/*
 * Spreads numbered jobs over several threads, the caller's among them, through one shared counter,
 * and hands the first exception back to the caller.
 */
#include "tools/publish/WorkPool.h"

#include "platform/LowestPriorityThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace arvenhold::publish {

void runInParallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorLock;
    auto work = [&] {
        for (std::size_t index; !failed && (index = next++) < count;) {
            try {
                job(index);
            } catch (...) {
                std::lock_guard lock(errorLock);
                if (!firstError) firstError = std::current_exception();
                failed = true;
            }
        }
    };
    // The caller counts as one: 8 threads for 3 jobs gives 3, so two are started.
    const unsigned helpers = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count));
    std::vector<std::jthread> pool;
    for (unsigned i = 1; i < helpers; ++i) pool.emplace_back(work);
    work();
    // Destroying a jthread joins it, so firstError can then be read without the lock and no thread
    // outlives these locals.
    pool.clear();
    if (firstError) std::rethrow_exception(firstError);
}

unsigned defaultThreadCount() { return platform::poolThreadCount(); }

}  // namespace arvenhold::publish
