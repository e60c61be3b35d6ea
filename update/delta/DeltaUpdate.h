#pragma once

#include "core/Md5.h"
#include "core/PatchEntry.h"
#include "core/ReleaseManifest.h"
#include "platform/HttpClient.h"
#include "platform/SiblingTempFile.h"
#include "update/delta/DeltaPlan.h"
#include "update/delta/RangeFiles.h"
#include "update/transfer/DiskReserve.h"
#include "update/transfer/ResilientDownload.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace arvenhold::update {

// One outdated file that may be patched by delta: where it lies, what it
// must become and where its stream and index are served.
struct DeltaFile {
    std::string path;  // the patch list's relative path
    std::filesystem::path target;
    Digest expected{};
    // Below each download base of the run: the stream and its index
    // (by hash on a signed run).
    std::string streamPath;
    std::string indexPath;
    // A signed run: the stream's and the index's listings. Unsigned: null.
    const core::ManifestFile* listedStream = nullptr;
    const core::ManifestFile* listedIndex = nullptr;
};

// What a delta would fetch, for a dry run.
struct DeltaEstimate {
    std::uint64_t indexBytes = 0;
    std::uint64_t rangeBytes = 0;
    std::size_t ranges = 0;
    std::uint64_t streamBytes = 0;
    bool wholeFile = false;
};

// Worker thread, under the directory lock, once the run knows what it
// fetches: removes the range pieces of every file not in `wanted`. Logs a
// piece that cannot be removed.
void dropUnwantedDeltaPieces(const std::filesystem::path& clientDir, const std::vector<core::PatchEntry>& wanted);

// Patches large files from the chunks their old copy holds: fetches the
// file's chunk index, cuts the old file by the same rule, fetches the chunks
// it lacks as single byte ranges of the published stream (through the run's
// resilient download: its hosts, retries, back-off and resumes), keeps each
// fetched range in a piece file at the top of the client folder (made under
// a run temporary's name and renamed into place once its chunks passed their
// hashes, so a later run fetches only what it lacks), and writes the new
// file into a run temporary beside the target: local chunks re-hashed as
// they are copied, fetched blocks re-wrapped as streams of their own and
// decoded, then the file's MD5 against the patch list and its SHA-256 and
// size against the index.
//
// Whenever a delta cannot give the file (no index, a bad one, a host that
// ignores ranges or refuses them, chunks that keep failing, a result that
// does not verify) patch() logs why and returns nothing: the caller fetches
// the stream whole, as without an index (unless a host's whole-stream
// answer to a range was that fetch already). A missing index (404) leaves no
// host; a host that ignores ranges is not asked for one again in this run.
//
// Worker thread only; one object per run, beside its ResilientDownload.
// Throws UnpackCancelled or platform::HttpDisconnected once `cancelled`
// says so, and DiskSpaceLow when a write would eat into the disk reserve;
// the old file is never touched.
class DeltaUpdater {
public:
    struct Context {
        std::filesystem::path clientDir;
        std::string temporaryOwner;  // the lock identity of the client folder
        AvailableBytes availableBytes;
        std::function<bool()> cancelled;
        bool unsigned_ = true;  // ranges are guarded by If-Range
    };

    DeltaUpdater(ResilientDownload& downloads, Context context);

    // Whether the file is one a delta may patch: an old copy of at least
    // core::contentCutFrom bytes is there.
    static bool worthTrying(const std::filesystem::path& target);
    // Once the run holds its folder's lock: the owner of its temporaries.
    void setTemporaryOwner(std::string owner) { context_.temporaryOwner = std::move(owner); }

    // The new file, verified and written but not installed (for an
    // InstallBatch); nothing when the caller is to fetch the stream whole.
    // `fetching(done, planned)` reports the range bytes fetched so far of
    // those planned, for the file bar. A host that answers a range with the
    // whole stream has that answer written to `beginWhole`'s stream file,
    // once called, as the file's whole-file fetch: patch() then returns
    // nothing once that transfer ended (the caller checks and unpacks it),
    // or throws its failure. Without `beginWhole` such an answer is ended.
    std::optional<platform::SiblingTempFile> patch(
        platform::HttpClient& client, const DeltaFile& file,
        const std::function<void(std::uint64_t done, std::uint64_t planned)>& fetching = {},
        const WholeFetch& beginWhole = {});

    // What patch() would fetch, fetching only the index; nothing when it
    // would not patch the file by delta.
    std::optional<DeltaEstimate> estimate(platform::HttpClient& client, const DeltaFile& file);

    // Removes the range pieces kept for `path` (all of them, or those of
    // other streams than `keepStream`). Logs what cannot be removed.
    void dropPieces(const std::string& path, const std::string& keepStream = {}) const;

private:
    struct Prepared;
    std::optional<Prepared> prepare(platform::HttpClient& client, const DeltaFile& file);
    std::optional<std::string> fetchIndex(platform::HttpClient& client, const DeltaFile& file);

    ResilientDownload& downloads_;
    Context context_;
    // Download bases that answered a range with the whole stream.
    std::set<std::string> hostsWithoutRanges_;
};

}  // namespace arvenhold::update
