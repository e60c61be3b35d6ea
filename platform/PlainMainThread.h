#pragma once

#include "platform/MainThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace arvenhold::platform {

// A main thread without a window: a queue of steps served by whichever thread
// created this object. Used by the headless tools and the tests.
class PlainMainThread final : public MainThread {
public:
    PlainMainThread();

    void post(std::function<void()> step) override;
    void serveUntil(const std::function<bool()>& done) override;
    bool isCurrent() const override;

    // Runs the steps that are queued now without waiting for more.
    void serveQueued();

private:
    std::function<void()> takeNext(const std::function<bool()>& done);

    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> steps_;
};

}  // namespace arvenhold::platform
