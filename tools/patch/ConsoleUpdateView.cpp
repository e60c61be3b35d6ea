#include "tools/patch/ConsoleUpdateView.h"

#include "core/StatusTexts.h"

#include <cinttypes>

namespace arvenhold::patch {
namespace {

constexpr auto redrawInterval = std::chrono::milliseconds(200);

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

std::string durationText(double seconds) {
    const auto total = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

}  // namespace

ConsoleUpdateView::ConsoleUpdateView(std::FILE* statusOut, std::FILE* progressOut, bool progressLine,
                                     std::int32_t language)
    : statusOut_(statusOut), progressOut_(progressOut), progressLine_(progressLine), language_(language) {}

ConsoleUpdateView::~ConsoleUpdateView() { clearProgress(); }

void ConsoleUpdateView::printComposed(const core::RunText& text, std::string_view name) {
    printStatus(runStatus_.compose(language_, text, name));
}

void ConsoleUpdateView::cancelled() { printClosingCode(core::statusCanceledUpdates); }
void ConsoleUpdateView::upToDate() { printClosingCode(core::statusPatchUpToDate); }
void ConsoleUpdateView::updated() { printClosingCode(core::statusAllFilesUpdated); }

void ConsoleUpdateView::printClosingCode(std::int32_t code) {
    printStatus(runStatus_.last());
    if (auto text = core::statusText(code)) printStatus(*text);
}

void ConsoleUpdateView::printStatus(const std::string& text) {
    clearProgress();
    std::fprintf(statusOut_, "%s\n", text.c_str());
    std::fflush(statusOut_);
    drawProgress(true);
}

void ConsoleUpdateView::fileCount(std::int32_t done, std::int32_t total) {
    if (filesTotal_ == 0) filesStart_ = Clock::now();
    filesDone_ = done;
    filesTotal_ = total;
    drawProgress(true);
}

// The file bar goes back to empty at the start and at the end of every
// transfer: the bytes of the transfer just ended count as earlier bytes.
void ConsoleUpdateView::fileProgressReset() {
    bytesOfEarlierTransfers_ += bytesOfTransfer_;
    bytesOfTransfer_ = 0;
}

void ConsoleUpdateView::transferProgress(std::int64_t received, std::int64_t) {
    bytesOfTransfer_ = received;
    drawProgress(false);
}

std::string ConsoleUpdateView::progressText() const {
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double bytes = static_cast<double>(bytesOfEarlierTransfers_ + bytesOfTransfer_);
    std::string text = "files " + std::to_string(filesDone_) + "/" + std::to_string(filesTotal_) + "  " +
                       byteText(bytes) + "  " + byteText(elapsed > 0 ? bytes / elapsed : 0) + "/s  ETA ";
    if (filesDone_ > 0 && filesTotal_ > 0) {
        const double perFile = std::chrono::duration<double>(now - filesStart_).count() / filesDone_;
        text += durationText(perFile * (filesTotal_ - filesDone_));
    } else {
        text += "--:--:--";
    }
    return text;
}

void ConsoleUpdateView::drawProgress(bool force) {
    if (!progressLine_) return;
    const auto now = Clock::now();
    if (!force && now - lastDrawn_ < redrawInterval) return;
    lastDrawn_ = now;
    std::fprintf(progressOut_, "\r\033[K%s", progressText().c_str());
    std::fflush(progressOut_);
    progressShown_ = true;
}

void ConsoleUpdateView::clearProgress() {
    if (!progressShown_) return;
    std::fprintf(progressOut_, "\r\033[K");
    std::fflush(progressOut_);
    progressShown_ = false;
}

}  // namespace arvenhold::patch
