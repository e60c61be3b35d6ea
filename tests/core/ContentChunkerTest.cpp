#include "core/ContentChunker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace arvenhold::core {
namespace {

std::vector<std::uint8_t> randomBytes(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() >> 56);
    return bytes;
}

// The content of every chunk, identified by its offset-free bytes.
std::set<std::vector<std::uint8_t>> chunkContents(const std::vector<std::uint8_t>& data) {
    std::set<std::vector<std::uint8_t>> contents;
    std::size_t at = 0;
    for (auto length : chunkLengths(data)) {
        contents.emplace(data.begin() + at, data.begin() + at + length);
        at += length;
    }
    return contents;
}

TEST(ContentChunker, ChunksStayWithinBoundsAndCoverTheData) {
    const auto& p = chunkerParameters;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    std::vector<Case> cases;
    cases.push_back({"random", randomBytes(24 << 20, 1)});
    cases.push_back({"zeros", std::vector<std::uint8_t>(8 << 20, 0)});
    std::vector<std::uint8_t> pattern(8 << 20);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i % 251);
    cases.push_back({"short period", pattern});
    cases.push_back({"smaller than the minimum", randomBytes(p.minimum - 1, 2)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lengths = chunkLengths(c.data);
        ASSERT_FALSE(lengths.empty());
        EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), std::uint64_t{0}), c.data.size());
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            EXPECT_LE(lengths[i], p.maximum) << "chunk " << i;
            if (i + 1 < lengths.size()) {
                EXPECT_GE(lengths[i], p.minimum) << "chunk " << i;
            }
        }
    }
    EXPECT_TRUE(chunkLengths({}).empty());
}

TEST(ContentChunker, RandomDataAveragesNearTheTarget) {
    const auto data = randomBytes(64 << 20, 3);
    const auto lengths = chunkLengths(data);
    const double mean = static_cast<double>(data.size()) / static_cast<double>(lengths.size());
    RecordProperty("mean", std::to_string(mean));
    EXPECT_GT(mean, 0.8 * chunkerParameters.average);
    EXPECT_LT(mean, 1.25 * chunkerParameters.average);
}

TEST(ContentChunker, FeedingInPiecesCutsAsTheWholeBuffer) {
    const auto data = randomBytes(6 << 20, 4);
    const auto whole = chunkLengths(data);
    for (std::size_t piece : {std::size_t{1} << 0, std::size_t{7}, std::size_t{4093}, std::size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        ContentChunker chunker;
        std::vector<std::uint32_t> lengths;
        std::uint64_t begun = 0;
        for (std::size_t at = 0; at < data.size();) {
            std::span<const std::uint8_t> rest(data.data() + at, std::min(piece, data.size() - at));
            while (!rest.empty()) {
                const auto step = chunker.feed(rest);
                begun += step.consumed;
                at += step.consumed;
                rest = rest.subspan(step.consumed);
                if (step.cut) {
                    lengths.push_back(static_cast<std::uint32_t>(begun));
                    begun = 0;
                }
            }
        }
        EXPECT_EQ(chunker.pending(), begun);
        if (begun > 0) lengths.push_back(static_cast<std::uint32_t>(begun));
        EXPECT_EQ(lengths, whole);
    }
}

// An edit changes only the chunks around it: the rest are found again
// whatever the edit did to the offsets behind it.
TEST(ContentChunker, ChunksAfterAnEditAreFoundAgain) {
    const auto original = randomBytes(32 << 20, 5);
    const auto before = chunkContents(original);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> edited;
    };
    std::vector<Case> cases;
    {
        auto inserted = original;
        const auto extra = randomBytes(64 << 10, 6);
        inserted.insert(inserted.begin() + (1 << 20) + 12345, extra.begin(), extra.end());
        cases.push_back({"64 KiB inserted", inserted});
    }
    {
        auto removed = original;
        removed.erase(removed.begin() + (3 << 20) + 17, removed.begin() + (3 << 20) + 17 + 1000);
        cases.push_back({"1000 bytes removed", removed});
    }
    {
        auto replaced = original;
        const auto extra = randomBytes(1 << 20, 7);
        std::copy(extra.begin(), extra.end(), replaced.begin() + (16 << 20));
        cases.push_back({"1 MiB replaced", replaced});
    }
    {
        auto prefixed = randomBytes(333, 8);
        prefixed.insert(prefixed.end(), original.begin(), original.end());
        cases.push_back({"333 bytes in front", prefixed});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto after = chunkContents(c.edited);
        std::size_t changed = 0;
        for (const auto& chunk : after) changed += before.count(chunk) == 0;
        // The chunk holding the edit, its neighbour, and for the replacement
        // the chunks inside it.
        EXPECT_LE(changed, 8u) << "of " << after.size();
    }
}

// Published indexes name the chunker by its parameters; the same parameters
// must keep cutting the same bytes at the same places, or every launcher
// would miss the chunks it has. These lengths were cut when the rule was
// made; a change of rule needs new parameters (a new seed).
TEST(ContentChunker, TheRuleStaysAsPublished) {
    const auto data = randomBytes(4 << 20, 9);
    const auto lengths = chunkLengths(data);
    const std::vector<std::uint32_t> published{91044,  156139, 626439, 424617, 380518, 288397, 66023,
                                               399600, 332327, 327610, 409026, 322979, 291478, 78107};
    EXPECT_EQ(lengths, published);
}

TEST(ContentChunker, ParametersOutOfOrderAreRefused) {
    const ChunkerParameters cases[] = {
        {0, 256, 1024, 1},    // no minimum
        {64, 300, 1024, 1},   // average not a power of two
        {512, 256, 1024, 1},  // minimum above the average
        {64, 2048, 1024, 1},  // average above the maximum
    };
    for (const auto& p : cases) EXPECT_THROW(ContentChunker{p}, std::invalid_argument);
    EXPECT_NO_THROW(ContentChunker{chunkerParameters});
}

}  // namespace
}  // namespace arvenhold::core
