/*
 * Prints the events of an update run as lines of status text while keeping a progress line current
 * on the other stream. Status texts pass through one status line object, which remembers the last
 * text so that the closing messages can repeat it. Each printed line first clears the progress
 * line and then redraws it. Byte counts are summed over transfers, and a dry run gathers its own
 * totals for a closing line.
 */
#include "tools/patch/ConsoleUpdateView.h"

#include "core/StatusTexts.h"
#include "platform/Log.h"

namespace arvenhold::patch {

ConsoleUpdateView::ConsoleUpdateView(std::FILE* statusOut, std::FILE* progressOut, bool progressLine,
                                     std::int32_t language)
    : statusOut_(statusOut), progressOut_(progressOut), language_(language), progress_(progressOut, progressLine) {}

void ConsoleUpdateView::printComposed(const core::RunText& text, std::string_view name) {
    printStatus(runStatus_.compose(language_, text, name));
}

void ConsoleUpdateView::listError() {
    printComposed(core::listErrorText);
    printCause();
}

void ConsoleUpdateView::failed() {
    printComposed(core::generalErrorText);
    printCause();
}

void ConsoleUpdateView::printCause() {
    // Taking the failure uses it up, so a repeated error finds none and stays silent. If no cause
    // was ever printed, the general wording below is used, so the first error always gets a line.
    const auto cause = platform::takeLatestFailure();
    // The failure behind this error text is on stderr already.
    if (!cause && causePrinted_) return;
    causePrinted_ = true;
    progress_.clear();
    std::fprintf(progressOut_, "arvenhold-patch: %s\n", cause ? cause->c_str() : "the update run failed");
    std::fflush(progressOut_);
    progress_.redraw();
}

void ConsoleUpdateView::cancelled() { printClosingCode(core::statusCanceledUpdates); }
void ConsoleUpdateView::upToDate() { printClosingCode(core::statusPatchUpToDate); }
void ConsoleUpdateView::updated() { printClosingCode(core::statusAllFilesUpdated); }

void ConsoleUpdateView::printClosingCode(std::int32_t code) {
    printStatus(runStatus_.last());
    // A code without a text adds no second line.
    if (auto text = core::statusText(code)) printStatus(*text);
}

// Both streams may share one terminal, so the order matters: clear the progress line, write and
// flush the text, then redraw below it.
void ConsoleUpdateView::printStatus(const std::string& text) {
    progress_.clear();
    std::fprintf(statusOut_, "%s\n", text.c_str());
    std::fflush(statusOut_);
    progress_.redraw();
}

void ConsoleUpdateView::fileCount(std::int32_t done, std::int32_t total) {
    progress_.setFiles(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total));
}

// The file bar goes back to empty at the start and at the end of every
// transfer: the bytes of the transfer just ended count as earlier bytes.
void ConsoleUpdateView::fileProgressReset() {
    // If one transfer brought 300 bytes and the next has 50 so far, the line shows 350. A second
    // reset in a row adds 0, so nothing is counted twice.
    bytesOfEarlierTransfers_ += bytesOfTransfer_;
    bytesOfTransfer_ = 0;
}

// The total of all streams is not known ahead, so the time left comes from
// the files.
void ConsoleUpdateView::transferProgress(std::int64_t received, std::int64_t) {
    // `received` counts from the start of the current transfer, so it replaces the earlier value
    // instead of adding to it.
    bytesOfTransfer_ = static_cast<std::uint64_t>(received);
    progress_.setBytes(bytesOfEarlierTransfers_ + bytesOfTransfer_, 0);
}

void ConsoleUpdateView::wouldFetch(const PlannedFetch& planned) {
    ++plannedFiles_;
    plannedDeltas_ += planned.delta;
    plannedBytes_ += planned.bytes.value_or(0);
    // A file without a separate whole size counts its planned bytes here too: a delta of 100 out
    // of 900 and a plain fetch of 400 give 500 planned against 1300 whole.
    plannedWholeBytes_ += planned.wholeBytes.value_or(planned.bytes.value_or(0));
    // Stays set once one size is unknown, as that file added 0 to the planned bytes and the sum is
    // only a lower bound.
    plannedSizeUnknown_ = plannedSizeUnknown_ || !planned.bytes;
    std::string line = "would fetch " + planned.path + ": ";
    if (!planned.bytes)
        line += "the whole stream, its size not known before the fetch";
    else if (planned.delta)
        line += std::to_string(*planned.bytes) +
                " bytes by delta (the whole stream: " + std::to_string(planned.wholeBytes.value_or(0)) + " bytes)";
    else
        line += std::to_string(*planned.bytes) + " bytes, the whole stream";
    printStatus(line);
}

void ConsoleUpdateView::printPlannedTotal() {
    if (plannedFiles_ == 0) return;
    printStatus("would fetch " + std::to_string(plannedFiles_) + " files (" + std::to_string(plannedDeltas_) +
                " by delta): " + (plannedSizeUnknown_ ? "at least " : "") + std::to_string(plannedBytes_) +
                " bytes, against " + std::to_string(plannedWholeBytes_) + " bytes for the whole streams");
}

}  // namespace arvenhold::patch
