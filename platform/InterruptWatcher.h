#pragma once

#include <functional>
#include <thread>

namespace arvenhold::platform {

// Turns Ctrl-C (SIGINT) and SIGTERM, on Windows the console's Ctrl-C, Ctrl-Break
// and close events, into a cancel request: the first one calls `onCancel` on
// a thread of its own, a second one ends the process at once with status 130.
// blockSignals() must run in main() before any other thread exists, so that
// only the watcher receives these signals (nothing to do on Windows). One
// watcher at a time.
class InterruptWatcher {
public:
    static void blockSignals();

    explicit InterruptWatcher(std::function<void()> onCancel);
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

private:
    std::function<void()> onCancel_;
#ifndef _WIN32
    void watch();

    std::thread thread_;
#endif
};

}  // namespace arvenhold::platform
