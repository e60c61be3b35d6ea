#include "platform/PlainMainThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace arvenhold::platform {
namespace {

TEST(PlainMainThreadTest, StepsOfEveryPosterRunOnTheOwnerInTheirPostersOrder) {
    PlainMainThread mainThread;
    constexpr int posters = 3;
    constexpr int stepsEach = 200;
    std::vector<std::vector<int>> ran(posters);
    int served = 0;
    bool offOwner = false;
    std::vector<std::jthread> threads;
    for (int poster = 0; poster < posters; ++poster)
        threads.emplace_back([&, poster] {
            for (int i = 0; i < stepsEach; ++i)
                mainThread.post([&, poster, i] {
                    offOwner = offOwner || !mainThread.isCurrent();
                    ran[poster].push_back(i);
                    ++served;
                });
        });
    mainThread.serveUntil([&] { return served == posters * stepsEach; });
    EXPECT_FALSE(offOwner);
    std::vector<int> inOrder(stepsEach);
    for (int i = 0; i < stepsEach; ++i) inOrder[i] = i;
    for (const auto& steps : ran) EXPECT_EQ(steps, inOrder);
}

// A worker's last post lets the owner free the worker and the main thread as
// soon as the step has run, while the post may still be returning. The
// sanitizers see any touch of the freed object.
TEST(PlainMainThreadTest, OwnerMayDestroyItAsSoonAsTheLastPostedStepHasRun) {
    for (int round = 0; round < 300; ++round) {
        auto mainThread = std::make_unique<PlainMainThread>();
        bool ran = false;
        std::jthread poster([&] { mainThread->post([&] { ran = true; }); });
        mainThread->serveUntil([&] { return ran; });
        mainThread.reset();
    }
}

TEST(PlainMainThreadTest, ServeQueuedRunsOnlyTheStepsQueuedBeforeIt) {
    PlainMainThread mainThread;
    std::vector<int> ran;
    mainThread.post([&] {
        ran.push_back(1);
        mainThread.post([&] { ran.push_back(2); });
    });
    mainThread.serveQueued();
    EXPECT_EQ(ran, std::vector<int>{1});
    mainThread.serveUntil([&] { return ran.size() == 2; });
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace arvenhold::platform
