#pragma once

#include "core/ChunkIndex.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace arvenhold::core {

// The rule by which a launcher holding an older copy of a file decides what
// to fetch of its new stream, and by which the publisher reports that
// figure: one home so that the two agree to the byte. Pure: no I/O.

// A chunk of the old copy, cut by the chunker: where it lies and its hash.
struct HeldChunk {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    ChunkHash hash{};
};

// The chunks of a file as `index` describes it, at their offsets: what a
// copy of that file holds. Any thread.
std::vector<HeldChunk> heldChunksOf(const ChunkIndex& index);

// The stream bytes first..last (both included), which hold the blocks of the
// index's chunks firstChunk up to endChunk (excluded) whole.
struct FetchRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::size_t firstChunk = 0;
    std::size_t endChunk = 0;

    std::uint64_t bytes() const { return last - first + 1; }
    bool operator==(const FetchRange&) const = default;
};

// Ranges closer than this are fetched as one: a request and its answer's
// header cost about as much, and a range holds at most 2 bytes of another
// block at each end anyway.
inline constexpr std::uint64_t deltaMergeGapBytes = 16 * 1024;
// When the ranges would bring more than this share of the stream, the
// stream is fetched whole: one request, one decode, no old file to read.
inline constexpr double deltaWholeFileShare = 0.75;

// Which chunks of the new file the old one holds and which byte ranges of the
// stream bring the others.
struct DeltaPlan {
    // Per chunk of the index: where the old file holds its bytes, if it does.
    std::vector<std::optional<std::uint64_t>> localOffset;
    std::vector<FetchRange> ranges;
    std::uint64_t fetchBytes = 0;  // the ranges' bytes together
    bool wholeFile = false;        // fetching the stream whole is the better way
};

// A chunk of the index is held when the old copy has a chunk of its hash and
// its length (the first such one is used); missing chunks' blocks become
// ranges, merged across gaps under deltaMergeGapBytes. Any thread. `places`
// are chunkPlaces(index).
DeltaPlan planDelta(const ChunkIndex& index, const std::vector<ChunkPlace>& places, const std::vector<HeldChunk>& held);

// The one range that brings chunk `chunk` alone.
FetchRange rangeOfChunk(const std::vector<ChunkPlace>& places, std::size_t chunk);

// The bytes a launcher that has fetched the index (`indexBytes`) then
// fetches by `plan`: the ranges, or the whole stream. HTTP headers left out.
std::uint64_t deltaFetchBytes(const DeltaPlan& plan, const ChunkIndex& index, std::uint64_t indexBytes);

}  // namespace arvenhold::core
