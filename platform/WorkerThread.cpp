#include "platform/WorkerThread.h"

#include "platform/Log.h"
#include "platform/LowestPriority.h"

#include <exception>
#include <future>

namespace arvenhold::platform {

WorkerThread::WorkerThread(MainThread& mainThread) : mainThread_(mainThread) {}

WorkerThread::~WorkerThread() = default;

void WorkerThread::Start() {
    thread_ = std::jthread([this] { run(); });
}

void WorkerThread::run() {
    setCurrentThreadToLowestPriority();
    try {
        Execute();
    } catch (...) {
        // A body lets nothing escape by contract; anything that does must not
        // take the process down with it.
        logCurrentException("worker body");
    }
    // The owner destroys the worker only after this step has run, so `this`
    // is alive for it; it is the last thing the thread does.
    mainThread_.post([this] { finishOnMainThread(); });
}

void WorkerThread::finishOnMainThread() {
    if (OnTerminate) {
        try {
            OnTerminate();
        } catch (...) {
            logCurrentException("worker end handler");
        }
    }
    finished_.store(true);
}

void WorkerThread::WaitFor() {
    mainThread_.serveUntil([this] { return finished_.load(); });
}

void WorkerThread::Synchronize(const std::function<void()>& step) {
    if (mainThread_.isCurrent()) {
        step();
        return;
    }
    std::promise<void> done;
    auto result = done.get_future();
    mainThread_.post([&step, &done] {
        try {
            step();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    result.get();
}

}  // namespace arvenhold::platform
