#pragma once

#include "platform/MainThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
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
    void runStep(const std::function<void()>& step);

    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> steps_;
    // Steps posted and steps run so far. The count of steps run is shared
    // with posters that watch for their step after posting it, so that it
    // outlives this object for them.
    std::atomic<std::uint64_t> posted_{0};
    std::shared_ptr<std::atomic<std::uint64_t>> served_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace arvenhold::platform
