// Downloads of the update engine over a link that drops, measured in one
// process against a clean run of the same streams from a loopback host:
//
//   arvenhold_bench_network [FILES [MIB_PER_FILE [CUT_MIB [RATE_MIB]]]]
//
//  1. bytes the host sent when every connection is cut after CUT_MIB
//     (default 4) against a clean run, as a ratio (target at most 1.05);
//  2. the rate of a run capped at RATE_MIB MiB/s (default 10) against the
//     cap, as a ratio (target 0.9 to 1.1);
//  3. bytes that arvenhold-patch fetches in a run after one killed with
//     SIGKILL about half way (at 45, 50 and 55 % of the bytes, so that the
//     kill falls inside a stream at different places), against the bytes
//     still missing at the kill, as a ratio (target at most 1.05), each
//     after a clean run that gives the whole.
// Streams are random bytes, FILES (default 4) of MIB_PER_FILE (default 32);
// the third measurement publishes FILES + 1 of them (so that half way lies
// inside a stream) as bzip2 streams with a patch list.
#include "KilledRun.h"

#include "platform/FileDescriptor.h"
#include "platform/HttpClient.h"
#include "tests/update/Bzip2.h"
#include "tests/common/FaultyHost.h"
#include "update/transfer/ResilientDownload.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace arvenhold;
namespace fs = std::filesystem;
constexpr std::size_t mib = 1 << 20;

std::string streamPath(int file) { return "/patchlist_1//file" + std::to_string(file) + ".bin.zip"; }

// Fetches every stream of `host` through one run's resilient download and
// returns the seconds it took.
double fetchAll(testing::FaultyHost& host, int files, const update::DownloadPolicy& policy, const fs::path& scratch) {
    platform::HttpClient client;
    update::ResilientDownload download({"http://" + host.host() + "/patchlist_1/"}, policy, std::stop_token{});
    const auto started = std::chrono::steady_clock::now();
    for (int file = 0; file < files; ++file) {
        platform::FileDescriptor out =
            platform::FileDescriptor::open(scratch / "download.zip", O_RDWR | O_CREAT | O_TRUNC, 0600);
        download.fetch(client, "/file" + std::to_string(file) + ".bin.zip", out.get());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 4;
    const std::size_t perFile = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 32) * mib;
    const std::size_t cut = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 4) * mib;
    const std::int64_t rate = (argc > 4 ? std::atoll(argv[4]) : 10) * static_cast<std::int64_t>(mib);
    const fs::path scratch = fs::temp_directory_path() / ("arvenhold-bench-network-" + std::to_string(::getpid()));
    fs::create_directories(scratch);

    testing::FaultyHost clean;
    testing::FaultyHost cutting;
    testing::FaultyHost capped;
    cutting.cutEveryAnswerAfter(cut);
    for (int file = 0; file < files; ++file) {
        const std::string bytes = testing::randomBytes(perFile, static_cast<unsigned>(file) + 1);
        for (auto* host : {&clean, &cutting, &capped}) host->serve(streamPath(file), bytes);
    }
    update::DownloadPolicy policy;
    policy.firstDelay = std::chrono::milliseconds(10);

    const double cleanSeconds = fetchAll(clean, files, policy, scratch);
    const double cutSeconds = fetchAll(cutting, files, policy, scratch);
    const double cleanBytes = static_cast<double>(clean.bodyBytesSent());
    const double cutBytes = static_cast<double>(cutting.bodyBytesSent());
    std::printf("clean run:                 %.0f bytes in %.2f s\n", cleanBytes, cleanSeconds);
    std::printf("cut after every %zu MiB:    %.0f bytes in %.2f s (%zu requests)\n", cut / mib, cutBytes, cutSeconds,
                cutting.requests().size());
    std::printf("bytes, cut / clean:        %.4f (target <= 1.05)\n", cutBytes / cleanBytes);

    policy.maxBytesPerSecond = rate;
    const double cappedSeconds = fetchAll(capped, files, policy, scratch);
    const double measured = static_cast<double>(capped.bodyBytesSent()) / cappedSeconds;
    std::printf("capped at %lld MiB/s:       %.2f MiB/s (%.2f MB/s) over %.2f s\n",
                static_cast<long long>(rate / static_cast<std::int64_t>(mib)), measured / mib, measured / 1e6,
                cappedSeconds);
    std::printf("rate, measured / cap:      %.4f (target 0.90 to 1.10)\n", measured / static_cast<double>(rate));

    bench::KilledRunBench killing(ARVENHOLD_PATCH_TOOL, files + 1, perFile, scratch);
    std::vector<double> ratios;
    for (const double share : {0.45, 0.50, 0.55}) {
        const auto bytes = killing.measure(share);
        ratios.push_back(bytes.ratio());
        std::printf("killed at %.0f %%:           clean %.0f, held at the kill %.0f, after it %.0f bytes (%.4f), %s\n",
                    share * 100, bytes.clean, bytes.heldAtKill, bytes.afterKill, bytes.ratio(),
                    bytes.identical ? "byte-identical" : "NOT byte-identical");
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("bytes after kill / missing: median %.4f, worst %.4f (target <= 1.05)\n", ratios[1], ratios[2]);
    fs::remove_all(scratch);
    return 0;
}
