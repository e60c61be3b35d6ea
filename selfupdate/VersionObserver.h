#pragma once

#include <cstdint>
#include <filesystem>

namespace arvenhold::selfupdate {

// What the version check reports as typed events, and the two commands of
// the hand-over. The worker calls every function on the main thread; the
// status events, fileProgressReset and the hand-over are waited for,
// transferProgress and progressFilled are posted without waiting. An
// exception thrown by the hand-over's commands keeps the launcher running
// with its old version.
//
// The window turns the events into status codes (setStatus, then the status
// line shows getStatus's text) and bar widths; the tests record them.
class VersionObserver {
public:
    virtual ~VersionObserver() = default;

    virtual void versionChecking() = 0;     // the check begins
    virtual void versionUnavailable() = 0;  // the version text could not be fetched
    virtual void successorFound() = 0;      // a different version is published
    virtual void restarting() = 0;          // the restart script is about to start
    virtual void versionChecked() = 0;      // the check ended without a failure
    // The signed release manifest has expired (the player's clock is the
    // likeliest cause); nothing is downloaded and the game can still start.
    virtual void updateInformationExpired() = 0;

    // The file bar: back to empty when a transfer begins; then the bytes
    // received so far out of the announced size (0 when none or 2 GiB and
    // more); both bars full at the end of the check.
    virtual void fileProgressReset() = 0;
    virtual void transferProgress(std::int64_t received, std::int64_t announced) = 0;
    virtual void progressFilled() = 0;

    // Hands the restart script to the system's shell with `workingDirectory`;
    // returns whether it started.
    virtual bool startRestartScript(const std::filesystem::path& script,
                                    const std::filesystem::path& workingDirectory) = 0;
    // Asks the main window to close, which ends the program once the check
    // has ended; the close happens after this call has returned.
    virtual void closeMainWindow() = 0;
};

}  // namespace arvenhold::selfupdate
