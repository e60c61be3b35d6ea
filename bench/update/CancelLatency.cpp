// How long a cancel takes: from RunOwner::cancel() on the main thread to the
// idle look of the buttons (the window shows it when the run's end handler
// runs), for a run whose transfer of a large file goes on
// slowly after a quarter of it on a loopback server. Prints p50 and p99 over
// many cancels against the 250 ms goal, as a ratio.
//
//   arvenhold_bench_cancel [CANCELS]   (default 200)
#include "core/IniFileSettingsStore.h"
#include "core/ServiceHosts.h"
#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "tests/common/FaultyHost.h"
#include "tests/update/Bzip2.h"
#include "tests/update/DigestOf.h"
#include "update/ThreadManager.h"
#include "update/UpdateObserver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using namespace arvenhold;
using Clock = std::chrono::steady_clock;

// The exit status hangs on p99 alone: 0 when it is at or below this, 1 above. The p50 and the
// maximum are only printed.
constexpr double goalMs = 250;

// Notes when a transfer has begun and when the buttons came back.
class TimingObserver final : public update::UpdateObserver {
public:
    void runBusy(bool) override {}
    void runIdle() override {}
    void listError() override {}
    void scanning() override {}
    void downloading(const std::string&) override {}
    void installing(const std::string&) override {}
    void downloadStopped() override {}
    void cancelled() override {}
    void upToDate() override {}
    void updated() override {}
    void failed() override {}
    void directoryBusy() override {}
    void updateInformationExpired() override {}
    void fileCount(std::int32_t, std::int32_t) override {}
    void totalProgressReset() override {}
    void totalProgressStep(double) override {}
    void fileProgressReset() override {}
    // Latches: once a report carries more than zero bytes the flag stays true, even if a later
    // report starts again at zero, so the wait in main cannot miss the moment.
    void transferProgress(std::int64_t received, std::int64_t) override { transferring = transferring || received > 0; }
    void progressFilled() override {}

    bool transferring = false;
};

// Nearest rank on a sorted copy: the share of the last index, rounded to the nearest whole one.
// With 200 values, 0.99 gives 197.01 and picks index 197; 0.50 gives 99.5 and picks index 100. The
// values must not be empty, since size() - 1 would wrap; main sees to that by refusing fewer than
// one cancel.
double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

update::UpdateRunSettings runSettings(const core::ServiceHosts& hosts, const fs::path& client) {
    update::UpdateRunSettings run;
    run.patchListUrl = hosts.patchListBaseUrl(1);
    run.serverNum = 1;
    // Lists are numbered from 1 in the URLs but stored from index 0.
    for (int list = 1; list <= 3; ++list) run.customListUrls[list - 1] = hosts.customListUrl(list);
    run.clientDir = client;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes 0 here and is turned away by the next check.
    const int cancels = argc > 1 ? std::atoi(argv[1]) : 200;
    if (cancels < 1) return 2;

    const std::string big = testing::patternBytes(8 << 20, 3);
    const std::string stream = testing::bzip2(big);
    testing::FaultyHost server{testing::plainServer()};
    // The digest in the list is that of the plain 8 MiB, while the body served for the file is its
    // bzip2 stream.
    server.serve("/patchlist_1//patchlist.patchl",
                 "PATCHLIST_\r\n\\big.bin;" + testing::digestTextOf(big) + "\r\n[NORMAL]\r\n");
    for (int i = 1; i <= 3; ++i) server.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "custom");
    // The slow remainder keeps the transfer unfinished while the cancel arrives; served at full
    // speed, the run could end first and leave nothing to measure.
    server.trickleAfter("/patchlist_1//big.bin.zip", stream, stream.size() / 4);

    // The process id keeps two benchmarks running at once out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("arvenhold-cancel-bench-" + std::to_string(::getpid()));
    const fs::path client = root / "client";
    fs::create_directories(client);
    core::IniFileSettingsStore store(root / "settings.ini");
    core::ServiceHosts hosts;
    hosts.downloadHost = server.host();
    hosts.customListHost = server.host();
    platform::PlainMainThread mainThread;

    std::vector<double> latencies;
    for (int i = 0; i < cancels; ++i) {
        // Observer and end time are new for each cancel, so nothing left from the previous round
        // can satisfy the wait below. Both are declared before the owner and therefore outlive it,
        // which matters because the run refers to the observer and the end handler writes endedAt.
        TimingObserver observer;
        std::optional<Clock::time_point> endedAt;
        platform::RunOwner owner;
        owner.start(
            std::make_unique<update::ThreadForDownLoad>(mainThread, runSettings(hosts, client), observer, &store),
            [&] { endedAt = Clock::now(); });
        // Waiting for the end as well keeps a run that stops before its first byte from blocking
        // here for good; the check below then reports it.
        mainThread.serveUntil([&] { return observer.transferring || endedAt; });
        if (endedAt) {
            std::fprintf(stderr, "the run ended before its transfer began\n");
            return 1;
        }
        // Read before the call, so the time spent inside cancel() counts in full.
        const auto cancelled = Clock::now();
        owner.cancel();
        // The main thread is not served again after cancel(), so the end handler must have run by
        // the time the call returns. This check also guards the dereference of endedAt below.
        if (!endedAt) {
            std::fprintf(stderr, "the buttons did not come back after cancel %d\n", i + 1);
            return 1;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(*endedAt - cancelled).count());
    }
    fs::remove_all(root);

    const double p50 = percentile(latencies, 0.50);
    const double p99 = percentile(latencies, 0.99);
    std::printf("cancel to idle buttons over %d cancels of a slow transfer:\n", cancels);
    std::printf("  p50 %8.2f ms   goal %.0f ms   p50/goal %.3f\n", p50, goalMs, p50 / goalMs);
    std::printf("  p99 %8.2f ms   goal %.0f ms   p99/goal %.3f\n", p99, goalMs, p99 / goalMs);
    std::printf("  max %8.2f ms\n", *std::max_element(latencies.begin(), latencies.end()));
    return p99 <= goalMs ? 0 : 1;
}
