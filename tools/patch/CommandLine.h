#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace arvenhold::patch {

struct CheckOptions {
    bool quickCheck = false;
    int server = 0;
    std::string directory;
    // The download host and its mirrors, in order; empty for the build's.
    std::vector<std::string> downloadHosts;
    std::optional<std::string> customListHost;
    // --trust-root FILE.pub: trust this root key instead of the built-in one.
    std::optional<std::string> trustRootFile;
    int language = 1;
    // Bytes per second, 0 for no limit.
    std::int64_t maxBytesPerSecond = 0;
    // No byte for this long ends a transfer attempt, which is then retried.
    int stallTimeoutSeconds = 30;
    // A transfer slower than this over the policy's window counts as
    // stalled and goes on from the next host; 0 for no minimum.
    std::int64_t minBytesPerSecond = 1024;
    // --no-delta: every outdated file is fetched whole, none patched from
    // the chunks of its old copy.
    bool delta = true;
    // --dry-run: reports the files and bytes the run would fetch, changing
    // nothing.
    bool dryRun = false;
};

struct DigestOptions {
    std::vector<std::string> files;
};

// The command line has been answered already (--help, --version, bad
// usage); the tool exits with this status.
struct Answered {
    int exitStatus = 0;
};

using Command = std::variant<CheckOptions, DigestOptions, Answered>;

// Reads main()'s arguments; prints the help, the version or what was wrong
// with the usage itself. Main thread, before any worker starts.
Command parseCommandLine(int argc, const char* const* argv);

}  // namespace arvenhold::patch
