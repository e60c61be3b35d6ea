#pragma once

#include "core/ChunkIndex.h"
#include "platform/HttpClient.h"
#include "platform/SiblingTempFile.h"
#include "update/delta/DeltaPlan.h"
#include "update/delta/DeltaUpdate.h"
#include "update/delta/RangeFiles.h"
#include "update/transfer/ResilientDownload.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace arvenhold::update {

// The fetched ranges of one file and the way to its chunks' blocks: each
// range kept in a piece file at the top of the client folder, named by the
// file, its stream and the range (made under a run temporary's name and
// renamed into place once fetched), the host that sent it, and the retries
// of a range whose chunks fail their hashes.
//
// The worker thread of the run fetches (obtain(), again()); decode() may
// also run on the decoding threads (DecodeAhead), each call on its own file
// handle. A fetch throws DeltaAbandoned when no host is left or gives the
// range, UnpackCancelled once the run is cancelled, and the download's
// failures otherwise; a host that answers with the whole stream is taken as
// the caller's whole-file fetch (RangeFile).
class RangePieces {
public:
    RangePieces(ResilientDownload& downloads, platform::HttpClient& client, const DeltaFile& file,
                const DeltaUpdater::Context& context, const core::ChunkIndex& index,
                const std::vector<core::ChunkPlace>& places,
                const std::function<void(std::uint64_t, std::uint64_t)>& fetching, std::uint64_t planned,
                const WholeFetch& beginWhole);

    // The start of the names of every piece kept for the file at `path`.
    static std::string prefixFor(const std::string& path);
    std::filesystem::path pathOf(const FetchRange& range) const;
    const std::string& streamTag() const { return streamTag_; }

    // The piece of `range`, fetched when no earlier run kept it. Its
    // chunks are checked as they are decoded.
    std::filesystem::path obtain(const FetchRange& range);
    // The piece of `range` once more after its chunks failed their hashes.
    // Throws DeltaAbandoned when they failed twice already.
    std::filesystem::path again(const FetchRange& range);

    // Decodes chunk `chunk` from the piece of `range` into `out`; false when
    // it does not decode to the chunk's hash.
    bool decode(const std::filesystem::path& piece, const FetchRange& range, std::size_t chunk,
                std::vector<std::uint8_t>& out);

    std::uint64_t fetched() const { return fetched_; }
    bool rangeIgnored() const { return rangeIgnored_; }

private:
    std::filesystem::path fetch(const FetchRange& range);
    void fetchInto(platform::SiblingTempFile& temp, const FetchRange& range);

    ResilientDownload& downloads_;
    platform::HttpClient& client_;
    const DeltaFile& file_;
    const DeltaUpdater::Context& context_;
    const core::ChunkIndex& index_;
    const std::vector<core::ChunkPlace>& places_;
    const std::function<void(std::uint64_t, std::uint64_t)>& fetching_;
    std::uint64_t planned_;
    const WholeFetch& beginWhole_;
    std::string streamTag_;
    std::string validator_;
    std::uint64_t fetched_ = 0;
    bool rangeIgnored_ = false;
    // The whole-file fetch took a range's answer.
    bool wentWhole_ = false;
    // By the first byte of a range: the host that sent its piece, and how
    // often its chunks failed their hashes.
    std::map<std::uint64_t, std::string> senders_;
    std::map<std::uint64_t, int> failures_;
};

// Removes each range piece at the top of `clientDir` whose name `drop`
// picks. Worker thread, under the directory lock; logs what cannot be
// removed and throws nothing but std::bad_alloc.
void removeRangePieces(const std::filesystem::path& clientDir, const std::function<bool(const std::string&)>& drop);

}  // namespace arvenhold::update
