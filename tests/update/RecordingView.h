#pragma once

#include "platform/MainThread.h"
#include "update/UpdateObserver.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace arvenhold::testing {

// Records the events of an update run, and whether any of them came off the
// main thread.
class RecordingView final : public update::UpdateObserver {
public:
    explicit RecordingView(platform::MainThread& mainThread) : mainThread_(mainThread) {}

    void runBusy(bool quickCheck) override {
        note();
        busyLooks.push_back(quickCheck);
        if (onBusyLook) onBusyLook();
    }
    void runIdle() override {
        note();
        ++idleLooks;
    }
    void listError() override { event("list error"); }
    void scanning() override { event("scanning"); }
    void downloading(const std::string& name) override { event("downloading " + name); }
    void installing(const std::string& name) override { event("installing " + name); }
    void downloadStopped() override { event("download stopped"); }
    void cancelled() override { event("cancelled"); }
    void upToDate() override { event("up to date"); }
    void updated() override { event("updated"); }
    void failed() override { event("failed"); }
    void directoryBusy() override { event("directory busy"); }
    void updateInformationExpired() override { event("update information expired"); }
    void fileCount(std::int32_t done, std::int32_t total) override {
        note();
        counts.emplace_back(done, total);
        countsAt.push_back(events.size());
    }
    // A reset is recorded as 0, a step as its fraction.
    void totalProgressReset() override {
        note();
        totalProgress.push_back(0);
    }
    void totalProgressStep(double fraction) override {
        note();
        totalProgress.push_back(fraction);
    }
    void fileProgressReset() override {
        note();
        fileResetsAt.push_back(events.size());
        fileBarEmpty = true;
    }
    void transferProgress(std::int64_t received, std::int64_t announced) override {
        note();
        lastTransfer = {received, announced};
        if (received > 0) fileBarEmpty = false;
    }
    void progressFilled() override {
        note();
        ++fills;
    }
    void wouldFetch(const PlannedFetch& fetch) override {
        note();
        planned.push_back(fetch);
    }

    void clear() {
        busyLooks.clear();
        idleLooks = 0;
        events.clear();
        counts.clear();
        countsAt.clear();
        totalProgress.clear();
        fileResetsAt.clear();
        fileBarEmpty = true;
        lastTransfer = {-1, -1};
        fills = 0;
        planned.clear();
    }

    std::vector<bool> busyLooks;
    int idleLooks = 0;
    std::vector<std::string> events;
    std::vector<std::pair<std::int32_t, std::int32_t>> counts;
    // For each count, how many status events came before it.
    std::vector<std::size_t> countsAt;
    std::vector<double> totalProgress;
    // For each file bar reset, how many status events came before it.
    std::vector<std::size_t> fileResetsAt;
    // No bytes shown on the file bar since its last reset.
    bool fileBarEmpty = true;
    std::pair<std::int64_t, std::int64_t> lastTransfer{-1, -1};
    int fills = 0;
    std::vector<update::UpdateObserver::PlannedFetch> planned;
    bool offMainThread = false;
    std::function<void()> onBusyLook;
    // Called with every status event as it is recorded.
    std::function<void(const std::string&)> onEvent;

private:
    void event(std::string text) {
        note();
        events.push_back(std::move(text));
        if (onEvent) onEvent(events.back());
    }
    void note() {
        if (!mainThread_.isCurrent()) offMainThread = true;
    }

    platform::MainThread& mainThread_;
};

}  // namespace arvenhold::testing
