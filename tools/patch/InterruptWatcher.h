#pragma once

#include <functional>
#include <thread>

namespace arvenhold::patch {

// Turns Ctrl-C (SIGINT) and SIGTERM into a cancel request: the first one
// calls `onCancel` on the watcher's own thread, a second one ends the process
// at once with status 130. blockSignals() must run in main() before any other
// thread exists, so that only the watcher receives these signals.
class InterruptWatcher {
public:
    static void blockSignals();

    explicit InterruptWatcher(std::function<void()> onCancel);
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

private:
    void watch();

    std::function<void()> onCancel_;
    std::thread thread_;
};

}  // namespace arvenhold::patch
