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

// What a launcher fetches for one added or changed file.
struct FetchSize {
    std::uintmax_t fetched = 0;  // by a launcher holding the previous publish
    std::uintmax_t whole = 0;    // the whole stream
    bool byDelta = false;        // fetched: chunks the old copy lacks, with the index
};

struct BuildReport {
    std::vector<std::string> added;  // relative paths, forward slashes
    std::vector<std::string> changed;
    std::vector<FetchSize> addedSizes;  // in the order of `added` and `changed`
    std::vector<FetchSize> changedSizes;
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

// Publishes the client folder as one server's patch list and streams. A stream
// whose file still has the digest of the existing list is kept as it is. A
// file of at least core::contentCutFrom bytes gets its chunk index
// "<stream>.idx" beside a new stream; an unchanged stream keeps the index it
// has, or stays without one; an index whose stream was rewritten without one,
// or whose stream is gone, is removed. A file whose stat is the one the
// previous build recorded (in OUT_DIR/.arvenhold-publish/) is not read again:
// its recorded digest is used. New streams and their indexes are written under
// temporary names and renamed into place together; the patch list is replaced
// last, then the recorded digests; streams and indexes of files that left the
// client folder are removed after that. The report gives for each added and
// changed file what a launcher holding the previous publish fetches. On any
// failure the previous patch list stays in force and the temporary files are
// removed.
BuildReport buildPatchList(const BuildOptions& options);

void printBuildReport(const BuildReport& report, std::ostream& out);

}  // namespace arvenhold::publish
