#pragma once

#include <functional>

namespace arvenhold::platform {

// The thread that owns the window. Workers never touch a control themselves:
// they hand each change to the main thread as a step. The window serves the
// steps from Qt's event loop; the headless tools and the tests serve them from
// a plain loop (PlainMainThread).
class MainThread {
public:
    virtual ~MainThread() = default;

    // Queues a step to run on the main thread. Safe to call from any thread.
    virtual void post(std::function<void()> step) = 0;

    // Main thread only: runs queued steps (and, for the window, all other
    // events) until `done` returns true. Used where the main thread waits for
    // a worker that may still hand it steps.
    virtual void serveUntil(const std::function<bool()>& done) = 0;

    // True when called on the main thread.
    virtual bool isCurrent() const = 0;
};

}  // namespace arvenhold::platform
