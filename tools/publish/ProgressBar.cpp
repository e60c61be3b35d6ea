/*
 * Runs a thread that wakes every 200 ms to redraw the bar until the destructor sets stopping_ and
 * joins it. Callers only add to the atomic done_, so they never wait for a redraw, which holds
 * lock_.
 */
#include "tools/publish/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace arvenhold::publish {

namespace {
constexpr int barWidth = 40;
}

ProgressBar::ProgressBar(std::string label, std::uintmax_t total)
    : label_(std::move(label)), total_(total), shown_(::isatty(STDERR_FILENO) == 1) {
    if (shown_) drawer_ = std::thread([this] { drawLoop(); });
}

ProgressBar::~ProgressBar() {
    if (!shown_) return;
    {
        // Set under the lock: otherwise the notify could fall between the drawer's check and its
        // wait, and the join would last until the timeout.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    drawer_.join();
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

void ProgressBar::drawLoop() {
    std::unique_lock guard(lock_);
    while (!wake_.wait_for(guard, std::chrono::milliseconds(200), [this] { return stopping_; })) draw();
}

void ProgressBar::draw() const {
    // A total of 0 shows as full. The cap keeps filled within barWidth; 50 of 200 bytes gives
    // 0.25, so 10 of 40 cells.
    const double fraction = total_ ? std::min(1.0, static_cast<double>(done_) / static_cast<double>(total_)) : 1.0;
    const int filled = static_cast<int>(fraction * barWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(barWidth, '.');
    std::fprintf(stderr, "\r%s [%s] %3d%% %ju/%ju MiB", label_.c_str(), bar.c_str(), static_cast<int>(fraction * 100),
                 static_cast<std::uintmax_t>(done_ >> 20), total_ >> 20);
    std::fflush(stderr);
}

}  // namespace arvenhold::publish
