#include "platform/PlainMainThread.h"

#include <chrono>

namespace arvenhold::platform {
namespace {

// A worker that walks many small files sends a waited step every few tens of
// microseconds, and waking a sleeping thread costs about as much, twice per
// step. So the serving thread watches for the next step a little while before
// it sleeps, and a poster watches for its step to have run before it goes on
// to wait for it: while steps come thick and fast, neither side sleeps.
constexpr auto serverWatch = std::chrono::microseconds(200);
constexpr auto posterWatch = std::chrono::microseconds(50);

// Polls `ready` until it holds or `limit` has passed; other threads that want
// this processor get it meanwhile.
template <class Ready>
void watchFor(const Ready& ready, std::chrono::microseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

}  // namespace

PlainMainThread::PlainMainThread() : owner_(std::this_thread::get_id()) {}

// Notifies under the lock: a worker's last post may free the worker and let
// the owner destroy this object as soon as the step has run, so the poster
// must be done with the condition variable before the step can be taken.
void PlainMainThread::post(std::function<void()> step) {
    const bool fromOtherThread = !isCurrent();
    std::uint64_t ticket = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> served;
    {
        std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
        ticket = posted_.fetch_add(1, std::memory_order_release) + 1;
        served = served_;
        wake_.notify_all();
    }
    // Only the shared count is touched from here on.
    if (fromOtherThread) watchFor([&] { return served->load(std::memory_order_acquire) >= ticket; }, posterWatch);
}

bool PlainMainThread::isCurrent() const { return std::this_thread::get_id() == owner_; }

// Waits for the next step, or returns an empty function once `done` holds.
// `done` is evaluated under the lock so that a worker's last post and its
// "finished" flag cannot slip between the test and the wait.
std::function<void()> PlainMainThread::takeNext(const std::function<bool()>& done) {
    watchFor([this] { return posted_.load(std::memory_order_acquire) != served_->load(std::memory_order_relaxed); },
             serverWatch);
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return !steps_.empty() || done(); });
    if (steps_.empty()) return {};
    auto step = std::move(steps_.front());
    steps_.pop_front();
    return step;
}

void PlainMainThread::serveUntil(const std::function<bool()>& done) {
    while (auto step = takeNext(done)) runStep(step);
}

void PlainMainThread::serveQueued() {
    std::deque<std::function<void()>> now;
    {
        std::lock_guard lock(mutex_);
        now.swap(steps_);
    }
    for (auto& step : now) runStep(step);
}

void PlainMainThread::runStep(const std::function<void()>& step) {
    step();
    served_->fetch_add(1, std::memory_order_release);
}

}  // namespace arvenhold::platform
