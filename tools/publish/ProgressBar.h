#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace arvenhold::publish {

// A one-line progress bar on standard error, redrawn a few times a second
// from a thread of its own. It draws only when standard error is a terminal,
// so logs and pipes stay clean. Work is counted in bytes.
class ProgressBar {
public:
    ProgressBar(std::string label, std::uintmax_t total);
    ~ProgressBar();  // erases the bar
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void advance(std::uintmax_t bytes) { done_ += bytes; }

private:
    void drawLoop();
    void draw() const;

    std::string label_;
    std::uintmax_t total_;
    std::atomic<std::uintmax_t> done_{0};
    bool shown_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread drawer_;
};

}  // namespace arvenhold::publish
