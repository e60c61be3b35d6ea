#include "core/DeltaRanges.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace arvenhold::core {
namespace {

// Ten chunks of 64 KiB whose blocks take 10,000 stream bytes each, a block's
// last byte shared with the next one's first, as bzip2 blocks lie at bit
// offsets: less than the merge gap between two blocks, more across two.
constexpr std::size_t chunkCount = 10;
constexpr std::uint64_t blockBytes = 10000;
constexpr std::uint32_t chunkBytes = 64 * 1024;

ChunkIndex tenChunks() {
    ChunkIndex index;
    for (std::size_t i = 0; i < chunkCount; ++i) {
        ChunkEntry chunk;
        chunk.plainLength = chunkBytes;
        chunk.hash[0] = static_cast<std::uint8_t>(i + 1);
        index.chunks.push_back(chunk);
    }
    index.fileBytes = chunkCount * chunkBytes;
    index.streamBytes = 4 + chunkCount * blockBytes + 10;
    return index;
}

std::vector<ChunkPlace> placesOf(const ChunkIndex& index) {
    std::vector<ChunkPlace> places;
    for (std::size_t i = 0; i < index.chunks.size(); ++i)
        places.push_back({i * chunkBytes, 32 + i * blockBytes * 8, 4 + i * blockBytes, 4 + (i + 1) * blockBytes});
    return places;
}

TEST(DeltaRanges, MissingChunksBecomeMergedRangesOrTheWholeStream) {
    const ChunkIndex index = tenChunks();
    const auto places = placesOf(index);
    struct Case {
        const char* name;
        std::set<std::size_t> held;                               // chunks of the index the old copy has
        std::vector<std::pair<std::size_t, std::size_t>> ranges;  // firstChunk, endChunk
        bool wholeFile;
    };
    const Case cases[] = {
        {"all held", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, false},
        {"two neighbours missing", {0, 1, 4, 5, 6, 7, 8, 9}, {{2, 4}}, false},
        {"one held block between, under the gap", {0, 1, 3, 5, 6, 7, 8, 9}, {{2, 5}}, false},
        {"two held blocks between, over the gap", {0, 1, 3, 4, 6, 7, 8, 9}, {{2, 3}, {5, 6}}, false},
        {"first and last missing", {1, 2, 3, 4, 5, 6, 7, 8}, {{0, 1}, {9, 10}}, false},
        {"70 % missing", {7, 8, 9}, {{0, 7}}, false},
        {"80 % missing", {8, 9}, {{0, 8}}, true},
        {"nothing held", {}, {{0, 10}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HeldChunk> held;
        for (std::size_t i : c.held) held.push_back({places[i].plainOffset, chunkBytes, index.chunks[i].hash});
        const DeltaPlan plan = planDelta(index, places, held);
        std::vector<FetchRange> expected;
        std::uint64_t bytes = 0;
        for (auto [first, end] : c.ranges) {
            expected.push_back({places[first].firstByte, places[end - 1].lastByte, first, end});
            bytes += expected.back().bytes();
        }
        EXPECT_EQ(plan.ranges, expected);
        EXPECT_EQ(plan.fetchBytes, bytes);
        EXPECT_EQ(plan.wholeFile, c.wholeFile);
        for (std::size_t i = 0; i < chunkCount; ++i) {
            if (c.held.count(i))
                EXPECT_EQ(plan.localOffset[i], places[i].plainOffset) << i;
            else
                EXPECT_FALSE(plan.localOffset[i]) << i;
        }
        EXPECT_EQ(deltaFetchBytes(plan, index, 500), 500 + (c.wholeFile ? index.streamBytes : bytes));
    }
}

// A chunk is known by its hash and its length together; of equal chunks
// in the old copy the first is read.
TEST(DeltaRanges, HeldChunksMatchByHashAndLengthFirstPlaceWins) {
    const ChunkIndex index = tenChunks();
    const auto places = placesOf(index);
    std::vector<HeldChunk> held = heldChunksOf(index);
    ASSERT_EQ(held.size(), chunkCount);
    for (std::size_t i = 0; i < chunkCount; ++i) EXPECT_EQ(held[i].offset, places[i].plainOffset);
    held[3].length -= 1;                                       // chunk 3's hash, another length
    held.push_back({7777, chunkBytes, index.chunks[5].hash});  // a later copy of chunk 5
    const DeltaPlan plan = planDelta(index, places, held);
    EXPECT_EQ(plan.ranges, (std::vector<FetchRange>{rangeOfChunk(places, 3)}));
    EXPECT_EQ(plan.localOffset[5], places[5].plainOffset);
}

}  // namespace
}  // namespace arvenhold::core
