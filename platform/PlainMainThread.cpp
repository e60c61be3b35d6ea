#include "platform/PlainMainThread.h"

namespace arvenhold::platform {

PlainMainThread::PlainMainThread() : owner_(std::this_thread::get_id()) {}

// Notifies under the lock: a worker's last post may free the worker and let
// the owner destroy this object as soon as the step has run, so the poster
// must be done with the condition variable before the step can be taken.
void PlainMainThread::post(std::function<void()> step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
    wake_.notify_all();
}

bool PlainMainThread::isCurrent() const { return std::this_thread::get_id() == owner_; }

// Waits for the next step, or returns an empty function once `done` holds.
// `done` is evaluated under the lock so that a worker's last post and its
// "finished" flag cannot slip between the test and the wait.
std::function<void()> PlainMainThread::takeNext(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return !steps_.empty() || done(); });
    if (steps_.empty()) return {};
    auto step = std::move(steps_.front());
    steps_.pop_front();
    return step;
}

void PlainMainThread::serveUntil(const std::function<bool()>& done) {
    while (auto step = takeNext(done)) step();
}

void PlainMainThread::serveQueued() {
    std::deque<std::function<void()>> now;
    {
        std::lock_guard lock(mutex_);
        now.swap(steps_);
    }
    for (auto& step : now) step();
}

}  // namespace arvenhold::platform
