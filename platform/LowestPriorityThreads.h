#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace arvenhold::platform {

// The one rule for how many threads a pool of the launcher, the patch tool
// or the publisher gets: `wanted` when it is given, otherwise one per core;
// never fewer than `atLeast` (and never fewer than one).
unsigned poolThreadCount(unsigned wanted = 0, unsigned atLeast = 1);

// The threads of a background pool: each runs one body, at the lowest
// scheduling priority, until the body returns. The block decoder, the scan
// and the unpack queue make their threads here, so that their priority and
// their number follow one rule; each keeps its own order of work (blocks as
// they come, entries by index, files in list order).
//
// Owned by one thread, which starts and joins; the bodies must return once
// their owner tells them to (a flag under its lock) before join().
class LowestPriorityThreads {
public:
    LowestPriorityThreads() = default;
    // Joins the threads still running.
    ~LowestPriorityThreads() { join(); }
    LowestPriorityThreads(const LowestPriorityThreads&) = delete;
    LowestPriorityThreads& operator=(const LowestPriorityThreads&) = delete;

    // Starts `count` more threads that each run `body`. Throws
    // std::system_error when a thread cannot be made; those made so far run
    // on and are joined as usual.
    void start(unsigned count, const std::function<void()>& body);
    // Waits until every thread has returned from its body.
    void join();
    bool started() const { return !threads_.empty(); }

private:
    std::vector<std::thread> threads_;
};

}  // namespace arvenhold::platform
