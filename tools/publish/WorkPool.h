#pragma once

#include <cstddef>
#include <functional>

namespace arvenhold::publish {

// Runs job(0) .. job(count - 1) on `threads` threads, each thread taking the
// next unstarted index. After a job throws, no further job starts; the call
// returns once the running ones are done and rethrows the first error.
void runInParallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job);

// The number of threads to use when none is asked for: one per core.
unsigned defaultThreadCount();

}  // namespace arvenhold::publish
