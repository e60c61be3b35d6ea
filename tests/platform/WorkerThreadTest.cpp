#include "platform/PlainMainThread.h"
#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace arvenhold::platform {
namespace {

// A worker whose body is given by the test and which tells when it is freed.
class ScriptedWorker final : public WorkerThread {
public:
    using Body = std::function<void(ScriptedWorker&)>;

    ScriptedWorker(MainThread& mainThread, Body body, bool& freed)
        : WorkerThread(mainThread), body_(std::move(body)), freed_(freed) {}
    ~ScriptedWorker() override { freed_ = true; }

    using WorkerThread::Synchronize;

protected:
    void Execute() override { body_(*this); }

private:
    Body body_;
    bool& freed_;
};

class WorkerThreadTest : public ::testing::Test {
protected:
    // Starts a worker with `body` and waits for it on this (the main) thread.
    void runToEnd(ScriptedWorker::Body body, std::function<void()> onTerminate = {}) {
        auto* worker = new ScriptedWorker(mainThread, std::move(body), freed);
        worker->OnTerminate = std::move(onTerminate);
        worker->Start();
        worker->WaitFor();
    }

    PlainMainThread mainThread;
    bool freed = false;
};

TEST_F(WorkerThreadTest, StepsRunOnMainThreadInOrderWhileWaitForServes) {
    bool bodyOnMain = true;
    std::vector<int> ran;
    std::vector<bool> stepOnMain;
    runToEnd([&](ScriptedWorker& self) {
        bodyOnMain = mainThread.isCurrent();
        for (int i = 0; i < 5; ++i)
            self.Synchronize([&, i] {
                ran.push_back(i);
                stepOnMain.push_back(mainThread.isCurrent());
            });
    });
    EXPECT_FALSE(bodyOnMain);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(stepOnMain, std::vector<bool>(5, true));
}

TEST_F(WorkerThreadTest, ExceptionOfStepReachesWorker) {
    std::string caught;
    bool continued = false;
    runToEnd([&](ScriptedWorker& self) {
        try {
            self.Synchronize([] { throw std::runtime_error("control is gone"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        self.Synchronize([&] { continued = true; });
    });
    EXPECT_EQ(caught, "control is gone");
    EXPECT_TRUE(continued);
}

TEST_F(WorkerThreadTest, OnTerminateRunsOnMainThreadAfterBodyThenWorkerFreesItself) {
    bool bodyEnded = false;
    bool terminateOnMain = false;
    bool endedBeforeTerminate = false;
    bool freedBeforeTerminate = true;
    runToEnd([&](ScriptedWorker&) { bodyEnded = true; },
             [&] {
                 terminateOnMain = mainThread.isCurrent();
                 endedBeforeTerminate = bodyEnded;
                 freedBeforeTerminate = freed;
             });
    EXPECT_TRUE(terminateOnMain);
    EXPECT_TRUE(endedBeforeTerminate);
    EXPECT_FALSE(freedBeforeTerminate);
    EXPECT_TRUE(freed);
}

TEST_F(WorkerThreadTest, EscapingExceptionStillEndsWorker) {
    bool terminated = false;
    runToEnd([](ScriptedWorker&) { throw std::logic_error("body failed"); }, [&] { terminated = true; });
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(freed);
}

TEST_F(WorkerThreadTest, TerminateIsSeenByBodyThatPollsIt) {
    bool sawStopRequest = false;
    auto* worker = new ScriptedWorker(
        mainThread,
        [&](ScriptedWorker& self) {
            while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawStopRequest = true;
        },
        freed);
    EXPECT_FALSE(worker->Terminated());
    worker->Start();
    worker->Terminate();
    worker->WaitFor();
    EXPECT_TRUE(sawStopRequest);
    EXPECT_TRUE(freed);
}

#ifdef SCHED_IDLE
TEST_F(WorkerThreadTest, BodyRunsAtLowestPriority) {
    int policy = -1;
    runToEnd([&](ScriptedWorker&) { policy = sched_getscheduler(0); });
    EXPECT_EQ(policy, SCHED_IDLE);
}
#endif

}  // namespace
}  // namespace arvenhold::platform
