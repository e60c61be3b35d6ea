/*
 * Runs scanInOrder with small test functions and checks which results reach the take callback, and
 * in what order. Taken records each call of that callback, and the tests compare its order with
 * upTo(n), the indexes 0 to n-1 ascending. The cases cover entries that finish out of order, an
 * entry that throws, a stop during running tests and a stop that holds from the start.
 */
#include "update/ParallelScan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace arvenhold::update {
namespace {

using namespace std::chrono_literals;

struct Taken {
    std::vector<std::size_t> order;
    std::vector<bool> results;
    // The callback keeps a pointer to this object, so the Taken must outlive the scan. The vectors
    // have no lock, so the calls must not overlap.
    EntryTake take() {
        return [this](std::size_t index, bool result) {
            order.push_back(index);
            results.push_back(result);
        };
    }
};

std::vector<std::size_t> upTo(std::size_t count) {
    std::vector<std::size_t> indexes(count);
    for (std::size_t i = 0; i < count; ++i) indexes[i] = i;
    return indexes;
}

TEST(ParallelScan, TakesEveryResultInIndexOrderWhateverOrderTheyFinishIn) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        Taken taken;
        // Early entries take longest, so later ones finish first.
        scanInOrder(
            40,
            [](std::size_t index, const std::atomic<bool>&) {
                // Index 0 sleeps 2000 microseconds and index 39 only 50. The unsigned subtraction
                // cannot wrap, as index stays below 40.
                std::this_thread::sleep_for(std::chrono::microseconds(40 - index) * 50);
                return index % 3 == 0;
            },
            taken.take(), [] { return false; }, threads);
        EXPECT_EQ(taken.order, upTo(40));
        for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(taken.results[i], i % 3 == 0) << i;
    }
}

TEST(ParallelScan, AFailedTestIsRethrownAtItsTurn) {
    Taken taken;
    EXPECT_THROW(scanInOrder(
                     20,
                     [](std::size_t index, const std::atomic<bool>&) {
                         if (index == 7) throw std::runtime_error("unreadable");
                         return false;
                     },
                     taken.take(), [] { return false; }, 3),
                 std::runtime_error);
    // Entries 0 to 6 are taken before the exception of entry 7 surfaces; nothing after it is
    // taken, even if another thread has already tested it.
    EXPECT_EQ(taken.order, upTo(7));
}

// The tests of entries 2 and later run until they are abandoned; a stop
// ends the scan without taking them.
TEST(ParallelScan, StopPassesOverTheRestAndAbandonsRunningTests) {
    std::atomic<bool> stop{false};
    std::atomic<int> abandonedSeen{0};
    Taken taken;
    std::thread stopper([&] {
        // The delay leaves entries 0 and 1 time to be taken; a stop before that would make the
        // order shorter than expected below.
        std::this_thread::sleep_for(50ms);
        stop = true;
    });
    scanInOrder(
        10,
        [&](std::size_t index, const std::atomic<bool>& abandoned) {
            if (index < 2) return true;
            const auto giveUp = std::chrono::steady_clock::now() + 30s;  // only against a hang
            while (!abandoned && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
            if (abandoned) ++abandonedSeen;
            return true;
        },
        taken.take(), [&] { return stop.load(); }, 2);
    stopper.join();
    EXPECT_EQ(taken.order, upTo(2));
    // How many tests are waiting when the stop comes depends on scheduling, so only a lower bound
    // is checked.
    EXPECT_GE(abandonedSeen.load(), 1);
}

TEST(ParallelScan, StopBeforeTheStartTestsNothing) {
    bool tested = false;
    Taken taken;
    scanInOrder(
        5, [&](std::size_t, const std::atomic<bool>&) { return tested = true; }, taken.take(), [] { return true; });
    EXPECT_FALSE(tested);
    EXPECT_TRUE(taken.order.empty());
}

}  // namespace
}  // namespace arvenhold::update
