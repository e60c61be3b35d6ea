#pragma once

#include "platform/MainThread.h"
#include "update/UpdateView.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace arvenhold::testing {

// Records what an update run does to the window, and whether any of it
// happened off the main thread.
class RecordingView final : public update::UpdateView {
public:
    explicit RecordingView(platform::MainThread& mainThread) : mainThread_(mainThread) {}

    void showBusyLook(bool quickCheck) override {
        note();
        busyLooks.push_back(quickCheck);
        if (onBusyLook) onBusyLook();
    }
    void showIdleLook() override {
        note();
        ++idleLooks;
    }
    void setStatusText(const std::string& text) override {
        note();
        statuses.push_back(text);
    }
    void setFileCountText(const std::string& text) override {
        note();
        counts.push_back(text);
    }
    float totalProgressWidth() const override { return totalWidth_; }
    void setTotalProgressWidth(float width) override {
        note();
        totalWidth_ = width;
        totalWidths.push_back(width);
    }
    void setFileProgressWidth(float width) override {
        note();
        fileWidth = width;
    }
    void showTransferBytes(std::int64_t received, std::int64_t) override {
        note();
        bytesSeen = received;
    }

    void clear() {
        busyLooks.clear();
        idleLooks = 0;
        statuses.clear();
        counts.clear();
        totalWidths.clear();
        fileWidth = -1;
        bytesSeen = 0;
        totalWidth_ = 0;
    }

    std::vector<bool> busyLooks;
    int idleLooks = 0;
    std::vector<std::string> statuses;
    std::vector<std::string> counts;
    std::vector<float> totalWidths;
    float fileWidth = -1;
    std::int64_t bytesSeen = 0;
    bool offMainThread = false;
    std::function<void()> onBusyLook;

private:
    void note() {
        if (!mainThread_.isCurrent()) offMainThread = true;
    }

    platform::MainThread& mainThread_;
    float totalWidth_ = 0;
};

}  // namespace arvenhold::testing
