/*
 * Keeps running counts and turns them into one terminal line that is overwritten in place. Each
 * setter changes figures_ under lock_ and calls drawLocked(), which skips draws that come too soon
 * and otherwise prints what progressText() makes of the counts. The methods ending in Locked
 * expect the caller to hold lock_; it is not recursive, so they must not call the public ones.
 */
#include "tools/common/ProgressLine.h"

#include <algorithm>
#include <optional>

namespace arvenhold::tools {
namespace {

constexpr auto redrawInterval = std::chrono::milliseconds(200);
constexpr const char* eraseLine = "\r\033[K";

// Divides by 1024 until the value is below it or TiB is reached: 1536 gives "1.5 KiB". Rounding
// comes last, so 1048575 gives "1024.0 KiB".
std::string byteText(double bytes) {
    static constexpr const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

// Rounds to the nearest second: 3725.6 becomes 3726, shown as "1:02:06". Hours are not capped.
std::string durationText(double seconds) {
    const auto total = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

// The work left for each unit done, reckoned in bytes when their total is
// known, else in files.
std::optional<double> leftPerDone(const ProgressFigures& f) {
    // With 12 of 40 MiB done the result is 28/12; times 3 elapsed seconds, that is an ETA of 7.
    // The std::min keeps the unsigned subtraction from wrapping when more is done than the total,
    // giving 0 left.
    if (f.bytesTotal > 0) {
        if (f.bytesDone == 0) return std::nullopt;
        return static_cast<double>(f.bytesTotal - std::min(f.bytesDone, f.bytesTotal)) /
               static_cast<double>(f.bytesDone);
    }
    if (f.filesTotal > 0 && f.filesDone > 0) {
        return static_cast<double>(f.filesTotal - std::min(f.filesDone, f.filesTotal)) /
               static_cast<double>(f.filesDone);
    }
    return std::nullopt;
}

}  // namespace

std::string progressText(const ProgressFigures& f, double elapsedSeconds) {
    std::string text;
    if (f.filesTotal > 0) text += "files " + std::to_string(f.filesDone) + "/" + std::to_string(f.filesTotal) + "  ";
    const auto bytes = static_cast<double>(f.bytesDone);
    text += byteText(bytes);
    if (f.bytesTotal > 0) {
        const auto total = static_cast<double>(f.bytesTotal);
        // The percentage is cut, not rounded, so 100% appears only once the total is reached;
        // counts beyond it stay at 100.
        text += " of " + byteText(total) + " (" +
                std::to_string(static_cast<int>(std::min(bytes, total) * 100 / total)) + "%)";
    }
    text += "  " + byteText(elapsedSeconds > 0 ? bytes / elapsedSeconds : 0) + "/s  ETA ";
    const auto left = leftPerDone(f);
    text += left ? durationText(*left * elapsedSeconds) : "--:--:--";
    return text;
}

ProgressLine::ProgressLine(std::FILE* out, bool shown, std::string label)
    : out_(out), shownAtAll_(shown), label_(label.empty() ? label : label + "  ") {}

ProgressLine::~ProgressLine() {
    std::lock_guard guard(lock_);
    clearLocked();
}

void ProgressLine::setFiles(std::uint64_t done, std::uint64_t total) {
    std::lock_guard guard(lock_);
    figures_.filesDone = done;
    figures_.filesTotal = total;
    drawLocked(false);
}

void ProgressLine::addFiles(std::uint64_t done) {
    std::lock_guard guard(lock_);
    figures_.filesDone += done;
    drawLocked(false);
}

void ProgressLine::setBytes(std::uint64_t done, std::uint64_t total) {
    std::lock_guard guard(lock_);
    figures_.bytesDone = done;
    figures_.bytesTotal = total;
    drawLocked(false);
}

void ProgressLine::addBytes(std::uint64_t done) {
    std::lock_guard guard(lock_);
    figures_.bytesDone += done;
    drawLocked(false);
}

void ProgressLine::clear() {
    std::lock_guard guard(lock_);
    clearLocked();
}

void ProgressLine::redraw() {
    std::lock_guard guard(lock_);
    drawLocked(true);
}

void ProgressLine::drawLocked(bool force) {
    if (!shownAtAll_) return;
    const auto now = Clock::now();
    // A change skipped here is not lost: figures_ holds it for the next draw.
    if (!force && now - lastDrawn_ < redrawInterval) return;
    lastDrawn_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    std::fprintf(out_, "%s%s%s", eraseLine, label_.c_str(), progressText(figures_, elapsed).c_str());
    std::fflush(out_);
    onScreen_ = true;
}

void ProgressLine::clearLocked() {
    // A second clear must write nothing, or it would erase a line printed since the first.
    if (!onScreen_) return;
    std::fputs(eraseLine, out_);
    std::fflush(out_);
    onScreen_ = false;
}

}  // namespace arvenhold::tools
