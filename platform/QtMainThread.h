#pragma once

#include "platform/MainThread.h"

namespace arvenhold::platform {

// The main thread of the window: steps are queued into Qt's event loop of the
// application's thread. Create it after the QApplication.
class QtMainThread final : public MainThread {
public:
    void post(std::function<void()> step) override;
    // Runs a nested event loop, so the window stays alive and the worker's
    // steps keep being served, until `done` holds.
    void serveUntil(const std::function<bool()>& done) override;
    bool isCurrent() const override;
};

}  // namespace arvenhold::platform
