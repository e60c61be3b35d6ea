#include "update/delta/DeltaPlan.h"

#include "platform/File.h"

#include <cerrno>
#include <map>
#include <system_error>

namespace arvenhold::update {
namespace fs = std::filesystem;

std::vector<LocalChunk> chunkLocalFile(const fs::path& file, const std::function<bool()>& cancelled) {
    const platform::FileDescriptor in = platform::openFile(file, platform::FileAccess::readRefusingLinks);
    core::ContentChunker chunker;
    std::vector<std::uint8_t> buffer(1 << 20);
    std::vector<LocalChunk> chunks;
    core::Sha256 hash;
    std::uint64_t offset = 0;
    std::uint64_t chunkStart = 0;
    auto endChunk = [&](std::uint64_t end) {
        LocalChunk chunk{chunkStart, static_cast<std::uint32_t>(end - chunkStart), {}};
        const core::Sha256Digest full = hash.finish();
        std::copy_n(full.begin(), chunk.hash.size(), chunk.hash.begin());
        chunks.push_back(chunk);
        hash = core::Sha256();
        chunkStart = end;
    };
    for (;;) {
        if (cancelled()) throw std::runtime_error("cancelled while reading " + file.string());
        const auto got = platform::readAt(in.get(), buffer.data(), buffer.size(), static_cast<std::int64_t>(offset));
        if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read " + file.string());
        if (got == 0) break;
        std::span<const std::uint8_t> rest(buffer.data(), static_cast<std::size_t>(got));
        while (!rest.empty()) {
            const auto step = chunker.feed(rest);
            hash.update(std::string_view(reinterpret_cast<const char*>(rest.data()), step.consumed));
            offset += step.consumed;
            rest = rest.subspan(step.consumed);
            if (step.cut) endChunk(offset);
        }
    }
    if (offset > chunkStart) endChunk(offset);
    return chunks;
}

FetchRange rangeOfChunk(const std::vector<core::ChunkPlace>& places, std::size_t chunk) {
    return {places[chunk].firstByte, places[chunk].lastByte, chunk, chunk + 1};
}

DeltaPlan planDelta(const core::ChunkIndex& index, const std::vector<core::ChunkPlace>& places,
                    const std::vector<LocalChunk>& local) {
    // The first place of each content in the old file; a chunk's length is
    // part of its identity so that a truncated hash meets only its equal.
    std::map<std::pair<core::ChunkHash, std::uint32_t>, std::uint64_t> held;
    for (const LocalChunk& chunk : local) held.try_emplace({chunk.hash, chunk.length}, chunk.offset);
    DeltaPlan plan;
    plan.localOffset.resize(index.chunks.size());
    for (std::size_t i = 0; i < index.chunks.size(); ++i) {
        const auto found = held.find({index.chunks[i].hash, index.chunks[i].plainLength});
        if (found != held.end()) {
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

}  // namespace arvenhold::update
