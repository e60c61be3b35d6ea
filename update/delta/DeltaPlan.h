#pragma once

#include "core/ChunkIndex.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace arvenhold::update {

// One chunk of the file on the disk, cut by the publisher's rule.
struct LocalChunk {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    core::ChunkHash hash{};
};

// Reads `file` once, front to back, cutting it with core::ContentChunker and
// hashing each chunk (core::chunkHashOf); memory stays at one read buffer.
// Worker thread. Throws std::system_error when the file cannot be read,
// and `Cancelled` (whatever the caller gives) once `cancelled` says so.
std::vector<LocalChunk> chunkLocalFile(const std::filesystem::path& file, const std::function<bool()>& cancelled);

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

// Any thread. `places` are core::chunkPlaces(index).
DeltaPlan planDelta(const core::ChunkIndex& index, const std::vector<core::ChunkPlace>& places,
                    const std::vector<LocalChunk>& local);

// The one range that brings chunk `chunk` alone.
FetchRange rangeOfChunk(const std::vector<core::ChunkPlace>& places, std::size_t chunk);

}  // namespace arvenhold::update
