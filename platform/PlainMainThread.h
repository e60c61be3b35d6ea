#pragma once

#include "platform/MainThread.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace arvenhold::platform {

// A main thread without a window: a queue of steps served by whichever thread
// created this object. Used by the headless tools and the tests.
//
// The serving thread sleeps on a condition variable while no step is queued;
// a post wakes it. Nothing polls: a waited step costs one wake-up of each
// side, and the processors stay free for the workers meanwhile.
class PlainMainThread final : public MainThread {
public:
    PlainMainThread();

    // Any thread. A post may still be returning when its step has run and
    // the owner has destroyed this object (a worker's last post lets the
    // owner free the worker and then this object): it touches only the
    // shared queue once the step is queued.
    void post(std::function<void()> step) override;
    // Owner only. Queued steps run first; `done` is evaluated, under the
    // queue's lock, whenever the queue is empty and again after each post
    // (so it must not post itself).
    void serveUntil(const std::function<bool()>& done) override;
    bool isCurrent() const override;

    // Owner only: runs the steps that are queued now without waiting for more.
    void serveQueued();

private:
    // The steps and what guards them. Shared with posters, so that it
    // outlives this object for a poster that is still waking the server.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> steps;
    };

    std::function<void()> takeNext(const std::function<bool()>& done);

    std::thread::id owner_;
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace arvenhold::platform
