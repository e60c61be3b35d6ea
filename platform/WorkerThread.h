#pragma once

#include "platform/MainThread.h"

#include <atomic>
#include <functional>
#include <memory>

namespace arvenhold::platform {

// A worker thread in the manner the launcher's workers expect:
//  - a stop flag (`Terminated`) that the main thread sets and the body polls;
//  - waited main-thread steps (`Synchronize`): the body hands a step to the
//    main thread and blocks until it has run; an exception thrown by the step
//    is rethrown in the worker;
//  - an on-terminate handler run on the main thread after the body ends;
//  - free on terminate: the object deletes itself on the main thread right
//    after the on-terminate handler, so it must be created with `new`;
//  - the lowest scheduling priority the system offers.
class WorkerThread {
public:
    explicit WorkerThread(MainThread& mainThread);
    virtual ~WorkerThread();

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the body on a new thread. Call once.
    void Start();

    // Asks the body to stop; it decides where it looks at the request.
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }

    // Main thread only: waits until the body has ended and the on-terminate
    // handler has run, serving the worker's steps meanwhile. The object may
    // already be freed when this returns.
    void WaitFor();

    // Runs on the main thread once the body has ended.
    std::function<void()> OnTerminate;

protected:
    // The thread body.
    virtual void Execute() = 0;

    // Runs `step` on the main thread and waits for it.
    void Synchronize(const std::function<void()>& step);

    MainThread& mainThread() { return mainThread_; }

private:
    void run();
    void finishOnMainThread();

    MainThread& mainThread_;
    std::atomic<bool> terminated_{false};
    // Shared with WaitFor so that it can see the end after the object is gone.
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace arvenhold::platform
