#include "platform/WorkerThread.h"

#include "platform/LowestPriority.h"

#include <exception>
#include <future>
#include <thread>

namespace arvenhold::platform {

WorkerThread::WorkerThread(MainThread& mainThread) : mainThread_(mainThread) {}

WorkerThread::~WorkerThread() = default;

void WorkerThread::Start() {
    std::thread([this] { run(); }).detach();
}

void WorkerThread::run() {
    setCurrentThreadToLowestPriority();
    try {
        Execute();
    } catch (...) {
        // A body lets nothing escape by contract; anything that does must not
        // take the process down with it.
    }
    mainThread_.post([this] { finishOnMainThread(); });
}

void WorkerThread::finishOnMainThread() {
    auto finished = finished_;
    if (OnTerminate) {
        try {
            OnTerminate();
        } catch (...) {
        }
    }
    delete this;
    finished->store(true);
}

void WorkerThread::WaitFor() {
    auto finished = finished_;
    mainThread_.serveUntil([finished] { return finished->load(); });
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
