#include "core/DeltaRanges.h"

#include <algorithm>
#include <map>
#include <utility>

namespace arvenhold::core {

std::vector<HeldChunk> heldChunksOf(const ChunkIndex& index) {
    std::vector<HeldChunk> held;
    held.reserve(index.chunks.size());
    std::uint64_t offset = 0;
    for (const ChunkEntry& chunk : index.chunks) {
        held.push_back({offset, chunk.plainLength, chunk.hash});
        offset += chunk.plainLength;
    }
    return held;
}

FetchRange rangeOfChunk(const std::vector<ChunkPlace>& places, std::size_t chunk) {
    return {places[chunk].firstByte, places[chunk].lastByte, chunk, chunk + 1};
}

DeltaPlan planDelta(const ChunkIndex& index, const std::vector<ChunkPlace>& places,
                    const std::vector<HeldChunk>& held) {
    // The first place of each content in the old file; a chunk's length is
    // part of its identity so that a truncated hash meets only its equal.
    std::map<std::pair<ChunkHash, std::uint32_t>, std::uint64_t> first;
    for (const HeldChunk& chunk : held) first.try_emplace({chunk.hash, chunk.length}, chunk.offset);
    DeltaPlan plan;
    plan.localOffset.resize(index.chunks.size());
    for (std::size_t i = 0; i < index.chunks.size(); ++i) {
        const auto found = first.find({index.chunks[i].hash, index.chunks[i].plainLength});
        if (found != first.end()) {
            plan.localOffset[i] = found->second;
            continue;
        }
        const FetchRange alone = rangeOfChunk(places, i);
        if (!plan.ranges.empty() && alone.first <= plan.ranges.back().last + deltaMergeGapBytes) {
            FetchRange& merged = plan.ranges.back();
            merged.last = std::max(merged.last, alone.last);
            merged.endChunk = alone.endChunk;
        } else {
            plan.ranges.push_back(alone);
        }
    }
    for (const FetchRange& range : plan.ranges) plan.fetchBytes += range.bytes();
    plan.wholeFile =
        static_cast<double>(plan.fetchBytes) > deltaWholeFileShare * static_cast<double>(index.streamBytes);
    return plan;
}

std::uint64_t deltaFetchBytes(const DeltaPlan& plan, const ChunkIndex& index, std::uint64_t indexBytes) {
    return indexBytes + (plan.wholeFile ? index.streamBytes : plan.fetchBytes);
}

}  // namespace arvenhold::core
