#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace arvenhold::tools {

// What a progress line counts. A total of 0 is not known (yet).
struct ProgressFigures {
    std::uint64_t filesDone = 0;
    std::uint64_t filesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};

// The line after `elapsedSeconds` of work, e.g.
// "files 3/10  12.0 MiB of 40.0 MiB (30%)  4.0 MiB/s  ETA 0:00:07". The time
// left is reckoned from the bytes when their total is known, else from the
// files; "--:--:--" before anything is done.
std::string progressText(const ProgressFigures& figures, double elapsedSeconds);

// One line of a tool's terminal kept current with its files done and total,
// bytes, speed and time left; redrawn at most five times a second (the
// first change and redraw() draw at once). Nothing is written unless `shown` (give
// platform::isTerminal(out)), so logs and pipes stay clean. Any thread may
// call; calls are serialised. Write errors are ignored.
class ProgressLine {
public:
    ProgressLine(std::FILE* out, bool shown, std::string label = {});
    ~ProgressLine();  // erases the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void setFiles(std::uint64_t done, std::uint64_t total);
    void addFiles(std::uint64_t done);
    void setBytes(std::uint64_t done, std::uint64_t total);
    void addBytes(std::uint64_t done);

    // Around another line printed on the same terminal: erase the progress
    // line first, redraw it afterwards.
    void clear();
    void redraw();

private:
    using Clock = std::chrono::steady_clock;

    void drawLocked(bool force);
    void clearLocked();

    std::FILE* out_;
    const bool shownAtAll_;
    const std::string label_;
    const Clock::time_point start_ = Clock::now();
    std::mutex lock_;
    ProgressFigures figures_;
    Clock::time_point lastDrawn_{};
    bool onScreen_ = false;
};

}  // namespace arvenhold::tools
