#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace arvenhold::publish {

struct BuildOptions {
    std::filesystem::path clientDir;
    std::filesystem::path outDir;
    int server = 1;                                     // 1 to 4: writes OUT_DIR/patchlist_<server>/
    std::optional<std::filesystem::path> criticalFile;  // patterns naming the critical files
    unsigned threads = 1;
};

struct BuildReport {
    std::vector<std::string> added;  // relative paths, forward slashes
    std::vector<std::string> changed;
    std::vector<std::string> removed;
    std::size_t unchanged = 0;
    std::size_t critical = 0;
    std::uintmax_t compressedFrom = 0;  // source bytes compressed in this run
    std::uintmax_t compressedTo = 0;    // stream bytes written in this run
    std::uintmax_t clientBytes = 0;     // every published file
    std::uintmax_t streamBytes = 0;     // every stream of the published list
    std::vector<std::string> unmatchedPatterns;
};

// The client folder holds entries that cannot be published; nothing was written.
class BuildRefused : public std::runtime_error {
public:
    explicit BuildRefused(std::vector<std::string> problems)
        : std::runtime_error("the client folder holds names the launcher cannot use"), problems(std::move(problems)) {}
    std::vector<std::string> problems;
};

// Publishes the client folder as one server's patch list and streams.
// A stream whose file still has the digest of the existing list is kept as
// it is. A file whose stat is the one the previous build recorded (in
// OUT_DIR/.arvenhold-publish/) is not read again: its recorded digest is
// used. New streams are written under temporary names and renamed into
// place; the patch list is replaced last, then the recorded digests; streams
// of files that left the client folder are removed after that. On any
// failure the previous patch list stays in force and the temporary files
// are removed.
BuildReport buildPatchList(const BuildOptions& options);

void printBuildReport(const BuildReport& report, std::ostream& out);

}  // namespace arvenhold::publish
