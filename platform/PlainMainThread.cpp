#include "platform/PlainMainThread.h"

namespace arvenhold::platform {

PlainMainThread::PlainMainThread() : owner_(std::this_thread::get_id()) {}

// Wakes the server after releasing the lock, so that it does not wake only
// to wait for the lock. The poster's own reference keeps the queue alive for
// the notify although the step may already have run and this object be gone.
void PlainMainThread::post(std::function<void()> step) {
    const std::shared_ptr<Queue> queue = queue_;
    {
        std::lock_guard lock(queue->mutex);
        queue->steps.push_back(std::move(step));
    }
    queue->wake.notify_one();
}

bool PlainMainThread::isCurrent() const { return std::this_thread::get_id() == owner_; }

// Waits for the next step, or returns an empty function once `done` holds.
// `done` is evaluated under the lock so that a worker's last post and its
// "finished" flag cannot slip between the test and the wait.
std::function<void()> PlainMainThread::takeNext(const std::function<bool()>& done) {
    std::unique_lock lock(queue_->mutex);
    queue_->wake.wait(lock, [&] { return !queue_->steps.empty() || done(); });
    if (queue_->steps.empty()) return {};
    auto step = std::move(queue_->steps.front());
    queue_->steps.pop_front();
    return step;
}

void PlainMainThread::serveUntil(const std::function<bool()>& done) {
    while (auto step = takeNext(done)) step();
}

void PlainMainThread::serveQueued() {
    std::deque<std::function<void()>> now;
    {
        std::lock_guard lock(queue_->mutex);
        now.swap(queue_->steps);
    }
    for (auto& step : now) step();
}

}  // namespace arvenhold::platform
