/*
 * Measures how much of an update survives a SIGKILL. The constructor publishes generated files on
 * a loopback host, and measure() runs the tool against it three times: clean, killed and resumed.
 * Traffic is the difference of the host's running byte count around a run, while the client's
 * progress is read from its folder, both in compressed stream bytes so that they can be compared.
 */
#include "KilledRun.h"

#include "tests/update/Bzip2.h"
#include "tests/update/ChildProcess.h"
#include "tests/update/DigestOf.h"
#include "tests/common/FaultyHost.h"

#include "core/ReservedNames.h"
#include "update/transfer/PartialStream.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

namespace arvenhold::bench {
namespace fs = std::filesystem;

struct KilledRunBench::Site {
    struct File {
        std::string name;
        std::string content;
        std::size_t streamBytes;
    };
    testing::FaultyHost host;
    std::vector<File> files;
};

KilledRunBench::KilledRunBench(std::string tool, int files, std::size_t bytesPerFile, fs::path scratch)
    : tool_(std::move(tool)), scratch_(std::move(scratch)), site_(std::make_unique<Site>()) {
    std::string list = "ARVENHOLD!\r\n[NORMAL]\r\n";
    for (int file = 0; file < files; ++file) {
        const std::string name = "file" + std::to_string(file) + ".bin";
        // The seed depends only on the file's number, so contents differ between files but repeat
        // from run to run.
        std::string content = testing::randomBytes(bytesPerFile, static_cast<unsigned>(file) + 100);
        std::string stream = testing::bzip2(content);
        // Taken before the stream is moved into the host.
        const std::size_t streamBytes = stream.size();
        site_->host.serve("/patchlist_1//" + name + ".zip", std::move(stream));
        list += "\\" + name + ";" + testing::digestTextOf(content) + "\r\n";
        site_->files.push_back({name, std::move(content), streamBytes});
    }
    site_->host.serve("/patchlist_1//patchlist.patchl", list);
    for (int i = 1; i <= 3; ++i) site_->host.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "x");
}

// Defined here because the unique_ptr needs the complete Site to delete it.
KilledRunBench::~KilledRunBench() = default;

double KilledRunBench::heldBytes(const fs::path& client, bool unpacked) const {
    std::vector<fs::path> temporaries;
    if (unpacked)
        for (const auto& entry : fs::directory_iterator(client))
            if (entry.path().filename().string().starts_with(core::runTemporaryPrefix))
                temporaries.push_back(entry.path());
    double held = 0;
    std::error_code missing;
    for (const auto& file : site_->files) {
        if (fs::exists(client / file.name, missing)) {
            held += static_cast<double>(file.streamBytes);
            continue;
        }
        // On failure file_size sets the error code, so the size is used only after that check.
        const auto partial = fs::file_size(update::partialStreamPath(client, "\\" + file.name), missing);
        if (!missing) {
            held += static_cast<double>(partial);
            continue;
        }
        // Only a complete copy equals the content; a half-unpacked temporary adds nothing.
        for (const auto& temporary : temporaries)
            if (testing::readFile(temporary) == file.content) held += static_cast<double>(file.streamBytes);
    }
    return held;
}

KilledRunBytes KilledRunBench::measure(double share) {
    testing::FaultyHost& host = site_->host;
    const fs::path client = scratch_ / "client";
    auto start = [&] {
        return std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{tool_, "check", "--full", "--server", "1", "--dir", client.string(),
                                     "--download-host", host.host(), "--custom-list-host", host.host()},
            std::vector<std::string>{"XDG_CONFIG_HOME=" + (scratch_ / "config").string()});
    };
    KilledRunBytes bytes;

    fs::remove_all(client);
    std::size_t sent = host.bodyBytesSent();
    start()->wait();
    bytes.clean = static_cast<double>(host.bodyBytesSent() - sent);

    fs::remove_all(client);
    auto killed = start();
    // Polls without the unpacked copies, which would mean reading whole files every 2 ms. With 160
    // MiB clean and a share of 0.45, it waits until 72 MiB are held.
    while (!fs::exists(client) || heldBytes(client, false) < bytes.clean * share)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    killed->signal(SIGKILL);
    // The process must be gone before the folder is measured, or the figure could still change.
    killed->wait();
    bytes.heldAtKill = heldBytes(client, true);

    // The client folder stays as the kill left it, and the count is read anew so that the killed
    // run's traffic is left out.
    sent = host.bodyBytesSent();
    start()->wait();
    bytes.afterKill = static_cast<double>(host.bodyBytesSent() - sent);
    bytes.identical = true;
    for (const auto& file : site_->files)
        bytes.identical =
            bytes.identical && fs::exists(client / file.name) && testing::readFile(client / file.name) == file.content;
    return bytes;
}

}  // namespace arvenhold::bench
