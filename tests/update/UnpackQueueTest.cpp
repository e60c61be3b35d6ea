#include "update/unpack/UnpackQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace arvenhold::update {
namespace {

// One thread held busy by a first task, so that the tasks added meanwhile
// wait and their order is the queue's alone.
class UnpackQueueTest : public ::testing::Test {
protected:
    // Returns once the thread runs the holding task.
    void holdTheThread() {
        std::promise<void> started;
        holding = std::make_shared<UnpackQueue::Task>([this, &started] {
            started.set_value();
            released.get_future().wait();
        });
        queue.add(0, holding);
        started.get_future().wait();
    }
    std::shared_ptr<UnpackQueue::Task> recording(int name) {
        return std::make_shared<UnpackQueue::Task>([this, name] {
            std::lock_guard lock(mutex);
            ran.push_back(name);
        });
    }

    UnpackQueue queue{1};
    std::promise<void> released;
    std::shared_ptr<UnpackQueue::Task> holding;
    std::mutex mutex;
    std::vector<int> ran;
};

TEST_F(UnpackQueueTest, TakesTheFirstPlaceFirstAndEqualPlacesInTheOrderTheyCame) {
    holdTheThread();
    std::vector<std::shared_ptr<UnpackQueue::Task>> tasks;
    for (const auto& [name, place] :
         std::vector<std::pair<int, std::size_t>>{{50, 5}, {10, 1}, {30, 3}, {31, 3}, {11, 1}}) {
        tasks.push_back(recording(name));
        queue.add(place, tasks.back());
    }
    released.set_value();
    for (const auto& task : tasks) queue.wait(*task);
    EXPECT_EQ(ran, (std::vector<int>{10, 11, 30, 31, 50}));
}

TEST_F(UnpackQueueTest, WithdrawnTaskNeverRunsAndATakenOneIsWaitedFor) {
    holdTheThread();
    const auto waiting = recording(1);
    queue.add(1, waiting);
    EXPECT_TRUE(queue.withdrawOrWait(waiting));
    released.set_value();
    EXPECT_FALSE(queue.withdrawOrWait(holding));  // returns once it has run
    const auto later = recording(2);
    queue.add(2, later);
    queue.wait(*later);
    EXPECT_EQ(ran, std::vector<int>{2});
}

// Each task waits until both run: with fewer threads than tasks at once the
// test would hang.
TEST(UnpackQueue, RunsAsManyTasksAtOnceAsItHasThreads) {
    UnpackQueue queue{2};
    std::atomic<int> running{0};
    std::promise<void> bothRunning;
    const std::shared_future<void> both = bothRunning.get_future().share();
    const auto meetTheOther = [&] {
        if (++running == 2) bothRunning.set_value();
        both.wait();
    };
    const auto first = std::make_shared<UnpackQueue::Task>(meetTheOther);
    const auto second = std::make_shared<UnpackQueue::Task>(meetTheOther);
    queue.add(0, first);
    queue.add(1, second);
    queue.wait(*first);
    queue.wait(*second);
    EXPECT_EQ(running, 2);
}

}  // namespace
}  // namespace arvenhold::update
