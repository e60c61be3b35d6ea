#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace arvenhold::bench {

// Bytes of one update of a generated client by arvenhold-patch: what a
// loopback host sent for a clean run; what the client held of the streams
// when a run was killed with SIGKILL at a given share of the clean run's
// bytes (bytes the host had sent
// but the client had not yet read are not held: they are lost with the
// connection); what the host sent for the run after the kill.
struct KilledRunBytes {
    double clean = 0;
    double heldAtKill = 0;
    double afterKill = 0;
    bool identical = false;  // the completed run left the published files

    // What the run after the kill fetched against what was still missing.
    double ratio() const { return afterKill / (clean - heldAtKill); }
};

// Publishes `files` random files of `bytesPerFile` each (bzip2 streams on a
// loopback host) for clean and killed runs of `tool` in folders below
// `scratch`.
class KilledRunBench {
public:
    KilledRunBench(std::string tool, int files, std::size_t bytesPerFile, std::filesystem::path scratch);
    ~KilledRunBench();
    KilledRunBench(const KilledRunBench&) = delete;
    KilledRunBench& operator=(const KilledRunBench&) = delete;

    // One clean run, then one killed once the client holds `share` of the
    // clean run's bytes, then one that completes.
    KilledRunBytes measure(double share);

private:
    // The stream bytes the client holds: of each file, its whole stream
    // once it is installed, else the bytes written into its partial stream,
    // else (with `unpacked`) its whole stream when an unpacked copy waits
    // for its install.
    double heldBytes(const std::filesystem::path& client, bool unpacked) const;

    struct Site;
    std::string tool_;
    std::filesystem::path scratch_;
    std::unique_ptr<Site> site_;
};

}  // namespace arvenhold::bench
