/*
 * Spreads the tests of a numbered list over a thread pool while the calling thread takes the
 * results in index order. Pool threads draw indexes from an atomic counter and store each outcome
 * under the mutex; the caller waits for one index at a time. Leaving scanInOrder by any route
 * destroys the pool, which tells running tests to give up and joins the threads.
 */
#include "update/ParallelScan.h"

#include "platform/LowestPriorityThreads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace arvenhold::update {
namespace {

// Bounds each wait for an outcome, so a stop request is polled again even while a long test runs.
constexpr std::chrono::milliseconds stopPoll{20};

struct Outcome {
    bool ready = false;
    bool result = false;
    std::exception_ptr error;
};

// The shared state of one scan: the next entry to hand out, the outcomes.
class ScanPool {
public:
    ScanPool(std::size_t count, const EntryTest& test) : test_(test), outcomes_(count) {}

    // Stops the threads after their current test and waits for them.
    ~ScanPool() {
        abandoned_ = true;
        threads_.join();
    }

    void start(unsigned threads) {
        threads_.start(threads, [this] { work(); });
    }

    // The outcome of `index` once it is there, or nothing after `timeout`.
    const Outcome* waitFor(std::size_t index, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, timeout, [&] { return outcomes_[index].ready; })) return nullptr;
        // The pointer stays valid after the unlock because the vector never changes size and each
        // outcome is written once, before it is seen as ready.
        return &outcomes_[index];
    }

private:
    void work() {
        for (;;) {
            // The atomic increment gives each index to one thread only. With 3 entries, a thread
            // that draws 3 or more is finished.
            const std::size_t index = next_++;
            if (index >= outcomes_.size() || abandoned_) return;
            Outcome outcome;
            // Set for a throwing test too, or the caller would wait for that entry until a stop.
            outcome.ready = true;
            try {
                outcome.result = test_(index, abandoned_);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            outcomes_[index] = std::move(outcome);
            done_.notify_all();
        }
    }

    // Held by reference, so the test must outlive the pool.
    const EntryTest& test_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> abandoned_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<Outcome> outcomes_;
    platform::LowestPriorityThreads threads_;
};

}  // namespace

void scanInOrder(std::size_t count, const EntryTest& test, const EntryTake& take,
                 const std::function<bool()>& stopRequested, unsigned threads) {
    if (count == 0 || stopRequested()) return;
    const unsigned wanted = platform::poolThreadCount(threads);
    ScanPool pool(count, test);
    // Caps the threads at the number of entries: 8 wanted for 3 entries starts 3.
    pool.start(static_cast<unsigned>(std::min<std::size_t>(wanted, count)));
    for (std::size_t index = 0; index < count; ++index) {
        const Outcome* outcome = nullptr;
        while (!outcome) {
            if (stopRequested()) return;
            outcome = pool.waitFor(index, stopPoll);
        }
        if (outcome->error) std::rethrow_exception(outcome->error);
        take(index, outcome->result);
    }
}

}  // namespace arvenhold::update
