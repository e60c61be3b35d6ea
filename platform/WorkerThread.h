#pragma once

#include "platform/MainThread.h"

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

namespace arvenhold::platform {

// A worker thread in the manner the launcher's workers expect:
//  - a stop request (`Terminate`, `Terminated`, `stopToken`) that the main
//    thread makes and the body polls; a derived worker may register a
//    std::stop_callback on `stopToken()` to break a blocking call at once;
//  - waited main-thread steps (`Synchronize`): the body hands a step to the
//    main thread and blocks until it has run; an exception thrown by the step
//    is rethrown in the worker;
//  - an on-terminate handler run on the main thread after the body ends;
//  - the lowest scheduling priority the system offers.
// The worker does not free itself: its owner (platform::RunOwner) holds it,
// waits for it and destroys it once it has finished.
class WorkerThread {
public:
    explicit WorkerThread(MainThread& mainThread);
    // Joins the thread. A started worker may be destroyed only once
    // Finished() holds, so that its body no longer uses the derived object.
    virtual ~WorkerThread();

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Main thread: starts the body on a new thread. Call once. Throws
    // std::system_error when no thread can be made.
    void Start();

    // Any thread: asks the body to stop; it decides where it looks at the
    // request. Stop callbacks registered on stopToken() run in the caller.
    void Terminate() { stop_.request_stop(); }
    bool Terminated() const { return stop_.stop_requested(); }

    // Main thread only: waits until the body has ended and the on-terminate
    // handler has run, serving the worker's steps meanwhile.
    void WaitFor();
    // True once the on-terminate handler has run (or would have).
    bool Finished() const { return finished_.load(); }

    // Runs on the main thread once the body has ended.
    std::function<void()> OnTerminate;

protected:
    // The thread body.
    virtual void Execute() = 0;

    // Runs `step` on the main thread and waits for it.
    void Synchronize(const std::function<void()>& step);

    MainThread& mainThread() { return mainThread_; }
    std::stop_token stopToken() const { return stop_.get_token(); }

private:
    void run();
    void finishOnMainThread();

    MainThread& mainThread_;
    std::stop_source stop_;
    std::atomic<bool> finished_{false};
    std::jthread thread_;
};

}  // namespace arvenhold::platform
