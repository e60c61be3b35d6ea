#pragma once

#include "update/UpdateView.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace arvenhold::patch {

// The update run's window for a terminal: every status text goes to stdout
// on a line of its own; when `progressLine` is set, a line on stderr is kept
// current with the files done, the bytes received, the speed and the time
// left.
class ConsoleUpdateView final : public update::UpdateView {
public:
    ConsoleUpdateView(std::FILE* statusOut, std::FILE* progressOut, bool progressLine);
    ~ConsoleUpdateView() override;

    void showBusyLook(bool) override {}
    void showIdleLook() override {}
    void setStatusText(const std::string& text) override;
    void setFileCountText(const std::string& text) override;
    float totalProgressWidth() const override { return totalWidth_; }
    void setTotalProgressWidth(float width) override { totalWidth_ = width; }
    void setFileProgressWidth(float width) override;
    void showTransferBytes(std::int64_t received, std::int64_t announced) override;

private:
    using Clock = std::chrono::steady_clock;

    void drawProgress(bool force);
    void clearProgress();
    std::string progressText() const;

    std::FILE* statusOut_;
    std::FILE* progressOut_;
    bool progressLine_;
    bool progressShown_ = false;
    float totalWidth_ = 0;
    int filesDone_ = 0;
    int filesTotal_ = 0;
    std::int64_t bytesOfEarlierTransfers_ = 0;
    std::int64_t bytesOfTransfer_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point filesStart_{};
    Clock::time_point lastDrawn_{};
};

}  // namespace arvenhold::patch
