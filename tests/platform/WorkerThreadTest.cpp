/*
 * Checks the worker thread and the owner that holds one worker at a time, with the test's own
 * thread acting as the main thread. The scripted worker runs a lambda as its body, and the fixture
 * starts it, waits for it and destroys it. Steps and end handlers run on the test thread, and only
 * while that thread serves them inside a wait or a cancel. A test that blocked in another way
 * would hang a body that is waiting for its step.
 */
#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <memory>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace arvenhold::platform {
namespace {

// A worker whose body is given by the test and which tells when it is
// destroyed.
class ScriptedWorker final : public WorkerThread {
public:
    using Body = std::function<void(ScriptedWorker&)>;

    // `freed` is kept as a reference and written by the destructor, so the caller's flag must
    // outlive the worker.
    ScriptedWorker(MainThread& mainThread, Body body, bool& freed)
        : WorkerThread(mainThread), body_(std::move(body)), freed_(freed) {}
    ~ScriptedWorker() override { freed_ = true; }

    using WorkerThread::Synchronize;
    // Public, so that a body, which is a lambda outside the class, can reach the token.
    std::stop_token token() const { return stopToken(); }

protected:
    void Execute() override { body_(*this); }

private:
    Body body_;
    bool& freed_;
};

class WorkerThreadTest : public ::testing::Test {
protected:
    // Starts a worker with `body`, waits for it on this (the main) thread
    // and destroys it.
    void runToEnd(ScriptedWorker::Body body, std::function<void()> onTerminate = {}) {
        auto worker = std::make_unique<ScriptedWorker>(mainThread, std::move(body), freed);
        // Set before `Start`, because a short body may end before the next line here runs.
        worker->OnTerminate = std::move(onTerminate);
        worker->Start();
        // Nothing else in this helper serves the main thread, so the steps of the body can run
        // only inside this call.
        worker->WaitFor();
        EXPECT_TRUE(worker->Finished());
        EXPECT_FALSE(freed) << "a worker does not free itself";
    }

    // A member of the fixture, so it outlives the workers and owners that the tests hold as
    // locals.
    PlainMainThread mainThread;
    bool freed = false;
};

TEST_F(WorkerThreadTest, StepsRunOnMainThreadInOrderWhileWaitForServes) {
    // Starts as the value the check rejects, so a body that never ran fails the test too.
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
            // The step throws on the main thread, yet the catch below is in the worker, so the
            // call has to wait for the step and carry its exception back.
            self.Synchronize([] { throw std::runtime_error("control is gone"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        self.Synchronize([&] { continued = true; });
    });
    EXPECT_EQ(caught, "control is gone");
    EXPECT_TRUE(continued);
}

TEST_F(WorkerThreadTest, OnTerminateRunsOnMainThreadAfterBody) {
    bool bodyEnded = false;
    bool terminateOnMain = false;
    bool endedBeforeTerminate = false;
    runToEnd([&](ScriptedWorker&) { bodyEnded = true; },
             [&] {
                 terminateOnMain = mainThread.isCurrent();
                 // Copies the flag at the moment the handler runs; checking `bodyEnded` after the
                 // wait would say nothing about the order.
                 endedBeforeTerminate = bodyEnded;
             });
    EXPECT_TRUE(terminateOnMain);
    EXPECT_TRUE(endedBeforeTerminate);
}

TEST_F(WorkerThreadTest, EscapingExceptionStillEndsWorker) {
    bool terminated = false;
    // An exception that leaves the function of a std::thread ends the process, so it has to be
    // caught between the body and the thread's end, with the handler still called.
    runToEnd([](ScriptedWorker&) { throw std::logic_error("body failed"); }, [&] { terminated = true; });
    EXPECT_TRUE(terminated);
}

TEST_F(WorkerThreadTest, TerminateIsSeenByBodyThatPollsIt) {
    bool sawStopRequest = false;
    auto worker = std::make_unique<ScriptedWorker>(
        mainThread,
        [&](ScriptedWorker& self) {
            while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawStopRequest = true;
        },
        freed);
    EXPECT_FALSE(worker->Terminated());
    worker->Start();
    // May come before the body's first poll. The loop then ends at once, and the flag after it is
    // still set.
    worker->Terminate();
    worker->WaitFor();
    EXPECT_TRUE(sawStopRequest);
}

TEST_F(WorkerThreadTest, StopCallbackOfTheWorkerRunsInTheThreadThatTerminates) {
    std::atomic<bool> interrupted{false};
    auto worker = std::make_unique<ScriptedWorker>(
        mainThread,
        [&](ScriptedWorker& self) {
            // A stop callback runs in the thread that requests the stop, or right here in the
            // constructor if the stop was requested earlier. The flag is atomic because the two
            // threads may differ.
            std::stop_callback interrupt(self.token(), [&] { interrupted = true; });
            while (!interrupted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        freed);
    worker->Start();
    worker->Terminate();
    worker->WaitFor();
    EXPECT_TRUE(interrupted);
}

// --- The owner of one worker at a time.

class RunOwnerTest : public WorkerThreadTest {
protected:
    // A worker that runs until it is asked to stop; its steps keep coming.
    std::unique_ptr<ScriptedWorker> untilStopped(bool& destroyed) {
        // Each empty step needs the main thread, so whoever stops this worker must go on serving
        // steps while waiting for it, or both would wait forever.
        return std::make_unique<ScriptedWorker>(
            mainThread,
            [](ScriptedWorker& self) {
                while (!self.Terminated()) self.Synchronize([] {});
            },
            destroyed);
    }
};

TEST_F(RunOwnerTest, HoldsOneWorkerAtATimeAndReleasesItInItsEndHandler) {
    platform::RunOwner owner;
    int firstEnded = 0;
    bool secondDestroyed = false;
    ASSERT_TRUE(owner.start(untilStopped(freed), [&] { ++firstEnded; }));
    EXPECT_TRUE(owner.running());
    EXPECT_FALSE(owner.start(untilStopped(secondDestroyed), [] { ADD_FAILURE() << "a refused worker ended"; }));
    EXPECT_TRUE(secondDestroyed) << "the refused worker is not kept";

    // No other call serves the main thread before the checks below, so the end handler must have
    // run by the time this returns.
    owner.cancel();
    EXPECT_FALSE(owner.running());
    EXPECT_EQ(firstEnded, 1);
    EXPECT_FALSE(freed) << "the ended worker is kept until the next start";

    bool thirdDestroyed = false;
    int thirdEnded = 0;
    ASSERT_TRUE(owner.start(std::make_unique<ScriptedWorker>(
                                mainThread, [](ScriptedWorker&) {}, thirdDestroyed),
                            [&] { ++thirdEnded; }));
    // Starting the third worker destroyed the first. The third's own end is not awaited until the
    // next line.
    EXPECT_TRUE(freed);
    mainThread.serveUntil([&] { return !owner.running(); });
    EXPECT_EQ(thirdEnded, 1);
    EXPECT_EQ(firstEnded, 1);
}

TEST_F(RunOwnerTest, CancelWithoutAWorkerDoesNothing) {
    platform::RunOwner owner;
    owner.cancel();
    EXPECT_FALSE(owner.running());
}

TEST_F(RunOwnerTest, EndOfTheOwnerCancelsAndJoinsItsWorker) {
    // Declared outside the block because the end handler writes it while the owner is being
    // destroyed.
    int ended = 0;
    {
        platform::RunOwner owner;
        owner.start(untilStopped(freed), [&] { ++ended; });
    }
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(freed);
}

#ifdef SCHED_IDLE
TEST_F(WorkerThreadTest, BodyRunsAtLowestPriority) {
    int policy = -1;
    // On Linux, 0 asks for the policy of the calling thread, here the worker. A failed call gives
    // -1, which also fails the check.
    runToEnd([&](ScriptedWorker&) { policy = sched_getscheduler(0); });
    EXPECT_EQ(policy, SCHED_IDLE);
}
#endif

}  // namespace
}  // namespace arvenhold::platform
