#pragma once

#include "platform/WorkerThread.h"

#include <functional>
#include <memory>

namespace arvenhold::platform {

// Holds the one worker of a kind that may run at a time (an update run, the
// version check) from its start until it has ended, and destroys it. Main
// thread only.
//
// The end handler given to start() is the one place where a run is released:
// it runs on the main thread once the body has ended, for that worker only,
// whether the run ended by itself or was cancelled. The ended worker is kept
// until the next start or the owner's end, when its thread has already
// returned.
class RunOwner {
public:
    RunOwner() = default;
    // Cancels a worker that still runs and waits for it.
    ~RunOwner();

    RunOwner(const RunOwner&) = delete;
    RunOwner& operator=(const RunOwner&) = delete;

    // Starts `worker` and calls `ended` when it has ended. Returns false, and
    // starts nothing, while an earlier worker still runs. A failure to make
    // the thread is thrown (std::system_error); nothing is held then.
    bool start(std::unique_ptr<WorkerThread> worker, std::function<void()> ended);

    // True from start() until the end handler has run.
    bool running() const { return running_ != nullptr; }

    // Asks the running worker to stop and waits until its end handler has
    // run, serving the worker's main-thread steps meanwhile. Nothing happens
    // when no worker runs.
    void cancel();

private:
    void release(WorkerThread* worker, const std::function<void()>& ended);

    std::unique_ptr<WorkerThread> running_;
    std::unique_ptr<WorkerThread> ended_;
};

}  // namespace arvenhold::platform
