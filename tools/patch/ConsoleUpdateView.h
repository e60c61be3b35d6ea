#pragma once

#include "core/RunStatusTexts.h"
#include "tools/common/ProgressLine.h"
#include "update/UpdateObserver.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace arvenhold::patch {

// The update run's events on a terminal: every status text, in `language`
// (0 Russian, 1 English), goes to stdout on a line of its own, exactly as the
// window's status line shows them one after another; when `progressLine` is
// set, a line on stderr is kept current with the files done, the bytes
// received, the speed and the time left. After a list error and the general
// error, whose texts say only that something failed, one line on stderr
// says what failed: the latest failure logged, with its file or URL and its
// HTTP status or system error; a repeated error text with no new failure
// behind it (the list error again at the end of the run) adds no line.
// Main thread only.
class ConsoleUpdateView final : public update::UpdateObserver {
public:
    ConsoleUpdateView(std::FILE* statusOut, std::FILE* progressOut, bool progressLine, std::int32_t language);

    void runBusy(bool) override { runStatus_.clear(); }
    void runIdle() override {}
    void listError() override;
    void scanning() override { printComposed(core::scanText); }
    void downloading(const std::string& name) override { printComposed(core::downloadText, name); }
    void installing(const std::string& name) override { printComposed(core::installText, name); }
    void downloadStopped() override { printComposed(core::downloadStoppedText); }
    void cancelled() override;
    void upToDate() override;
    void updated() override;
    void failed() override;
    void directoryBusy() override { printComposed(core::directoryBusyText); }
    void updateInformationExpired() override { printComposed(core::updateInformationExpiredText); }
    void fileCount(std::int32_t done, std::int32_t total) override;
    void totalProgressReset() override {}
    void totalProgressStep(double) override {}
    void fileProgressReset() override;
    void transferProgress(std::int64_t received, std::int64_t announced) override;
    void progressFilled() override {}
    // A dry run: "would fetch PATH: N bytes by delta of the whole M" and
    // the like, on stdout.
    void wouldFetch(const PlannedFetch& planned) override;
    // A dry run's last line: the files and bytes it would fetch in all
    // ("at least" when some sizes are not known before the fetch).
    void printPlannedTotal();

private:
    void printComposed(const core::RunText& text, std::string_view name = {});
    // The last composed text once more, then the closing code's text.
    void printClosingCode(std::int32_t code);
    void printStatus(const std::string& text);
    // "arvenhold-patch: <the latest failure logged>" on stderr.
    void printCause();

    std::FILE* statusOut_;
    std::FILE* progressOut_;
    std::int32_t language_;
    core::RunStatusLine runStatus_;
    tools::ProgressLine progress_;
    std::uint64_t bytesOfEarlierTransfers_ = 0;
    std::uint64_t bytesOfTransfer_ = 0;
    bool causePrinted_ = false;
    std::uint64_t plannedFiles_ = 0;
    std::uint64_t plannedDeltas_ = 0;
    std::uint64_t plannedBytes_ = 0;
    std::uint64_t plannedWholeBytes_ = 0;
    bool plannedSizeUnknown_ = false;
};

}  // namespace arvenhold::patch
