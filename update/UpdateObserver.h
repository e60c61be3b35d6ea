#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace arvenhold::update {

// What an update run reports as it happens, as typed events. The worker
// calls every function on the main thread inside a step that it waits for,
// except transferProgress, which fires for every block received and is
// posted without waiting. An exception thrown by a waited event reaches the
// worker and ends the run with the general error.
//
// The window turns the events into the status line's texts in the selected
// language and into bar widths; the headless patcher prints them; the tests
// record them.
class UpdateObserver {
public:
    virtual ~UpdateObserver() = default;

    // The run has begun: busy look of the action buttons for a quick or a
    // full check.
    virtual void runBusy(bool quickCheck) = 0;
    // The run's work is over: idle look of the action buttons.
    virtual void runIdle() = 0;

    // A list answered with an HTTP error status or passed its size bound; the
    // run goes on. Also the closing status of a run whose patch list could
    // not be fetched.
    virtual void listError() = 0;
    // The scan of the client directory begins.
    virtual void scanning() = 0;
    // The file shown as `name` (the text after the last backslash) is being
    // fetched, then unpacked and installed.
    virtual void downloading(const std::string& name) = 0;
    virtual void installing(const std::string& name) = 0;
    // The download loop stops before its next file because of a cancel.
    virtual void downloadStopped() = 0;
    // Closing status of a run that ended without the general error.
    virtual void cancelled() = 0;
    virtual void upToDate() = 0;
    virtual void updated() = 0;
    // The general error ended the run, or a file could not be installed.
    virtual void failed() = 0;
    // Another run holds the client directory; this one ended without
    // touching it.
    virtual void directoryBusy() = 0;
    // The signed release manifest has expired (the player's clock is the
    // likeliest cause); the run ended without installing anything.
    virtual void updateInformationExpired() = 0;

    // Files finished in the download loop out of `total`.
    virtual void fileCount(std::int32_t done, std::int32_t total) = 0;
    // The total bar goes back to empty; each step then adds `fraction` of
    // its full width unless it is already beyond full (one step per examined
    // entry during the scan, one per file during the download loop).
    virtual void totalProgressReset() = 0;
    virtual void totalProgressStep(double fraction) = 0;
    // The file bar goes back to empty at the start and the end of every
    // transfer.
    virtual void fileProgressReset() = 0;
    // Bytes of the transfer under way so far and the size it announced (0
    // when none). Posted, not waited for.
    virtual void transferProgress(std::int64_t received, std::int64_t announced) = 0;
    // Both bars full: the last step of every run.
    virtual void progressFilled() = 0;

    // A dry run (UpdateRunSettings::dryRun) in place of each file's fetch:
    // what fetching the file would cost. Nothing else of the run changes.
    struct PlannedFetch {
        std::string path;  // the patch list's relative path
        // The bytes the run would fetch (the index and the ranges of a
        // delta, or the whole stream); none when the size is not known
        // before the fetch (an unsigned stream without an index).
        std::optional<std::uint64_t> bytes;
        // The whole stream's bytes, when known.
        std::optional<std::uint64_t> wholeBytes;
        bool delta = false;
    };
    virtual void wouldFetch(const PlannedFetch&) {}
};

}  // namespace arvenhold::update
