// Our bzip2 block decoder against libbz2: every stretch between two magics
// of streams made here is decoded by both (libbz2 through a re-wrapped
// stream), and both must agree on acceptance and on every byte.
#include "update/bzip2/BlockDecode.h"
#include "update/bzip2/BlockMagicScanner.h"
#include "update/bzip2/BlockRewrapper.h"
#include "update/bzip2/Bzip2BlockDecoder.h"
#include "update/bzip2/Bzip2Format.h"
#include "update/bzip2/ParallelBzip2Decoder.h"

#include "tests/update/Bzip2.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace arvenhold::bzip2 {
namespace {

using testing::bzip2;
using testing::patternBytes;
using testing::randomBytes;

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Stretch {
    std::uint64_t from;
    std::uint64_t to;
};

// Every stretch from a block magic candidate to one of the next `reach`
// candidates: a true block spans the false magics inside it.
std::vector<Stretch> stretchesIn(const Bytes& stream, std::size_t reach = 1) {
    std::vector<BlockMagicScanner::Match> magics;
    BlockMagicScanner(bzip2::headerBits)
        .feed(stream.data() + bzip2::headerBytes, stream.size() - bzip2::headerBytes, magics);
    std::vector<Stretch> stretches;
    for (std::size_t i = 0; i < magics.size(); ++i)
        for (std::size_t j = i + 1; j < magics.size() && j <= i + reach; ++j)
            if (magics[i].kind == BlockMagicScanner::Kind::Block) stretches.push_back({magics[i].bit, magics[j].bit});
    return stretches;
}

struct Outcome {
    bool ok = false;
    std::string bytes;
    bool operator==(const Outcome&) const = default;
};

using Decode = std::function<bool(const Bytes&, Stretch, char, const BlockOutput&)>;

Outcome run(const Decode& decode, const Bytes& stream, Stretch s, char level) {
    Outcome outcome;
    outcome.ok = decode(stream, s, level, [&](const char* data, std::size_t size) {
        outcome.bytes.append(data, size);
        return true;
    });
    if (!outcome.ok) outcome.bytes.clear();  // unchecked bytes count for nothing
    return outcome;
}

const Decode ours = [](const Bytes& stream, Stretch s, char level, const BlockOutput& output) {
    static bzip2::BlockDecoder decoder;  // one for all: its work space is reused from block to block
    return decodeBlock(decoder, stream.data(), stream.size(), s.from, s.to, level, output);
};
const Decode libbz2 = [](const Bytes& stream, Stretch s, char level, const BlockOutput& output) {
    return decodeWithLibbz2(stream.data(), stream.size(), s.from, s.to, level, output);
};

// Runs of one byte of every length around the run-length coding's limits
// (4 equal bytes and a count of up to 255), between other bytes.
std::string runsOfEveryLength() {
    std::string out;
    for (int length : {1, 2, 3, 4, 5, 6, 255, 256, 258, 259, 260, 263, 264, 1000, 5000}) {
        out += std::string(static_cast<std::size_t>(length), static_cast<char>('a' + length % 7));
        out += 'z';
    }
    return out + std::string(4, 'q');  // the block ends in a run of four
}

// Bytes 0 to 255, each in runs of one to five.
std::string allByteValues() {
    std::string out;
    for (int round = 1; round <= 5; ++round)
        for (int b = 0; b < 256; ++b) out += std::string(static_cast<std::size_t>(round), static_cast<char>(b));
    return out;
}

// Distinct neighbours from the values whose byte map spells the block
// magic: each block carries a false magic (see the parallel decoder's tests).
std::string spellingTheMagic(std::size_t size) {
    std::vector<unsigned char> values;
    for (int range = 0; range < 3; ++range) {
        const auto word = static_cast<unsigned>(bzip2::blockMagic >> (16 * (2 - range))) & 0xffff;
        for (int j = 0; j < 16; ++j)
            if (word >> (15 - j) & 1) values.push_back(static_cast<unsigned char>(range * 16 + j));
    }
    std::mt19937 random(3);
    std::string out;
    while (out.size() < size) {
        const auto c = static_cast<char>(values[random() % values.size()]);
        if (out.empty() || out.back() != c) out.push_back(c);
    }
    return out;
}

TEST(Bzip2BlockDecoder, AgreesWithLibbz2OnEveryStretchOfStreamsOfEveryLevel) {
    for (int level = 1; level <= 9; ++level) {
        const std::size_t block = static_cast<std::size_t>(level) * 100000;
        const std::pair<const char*, std::string> inputs[] = {
            {"empty", ""},
            {"one byte", "x"},
            {"random, two blocks", randomBytes(block + 3000, static_cast<unsigned>(level))},
            {"text-like", patternBytes(block / 2, static_cast<unsigned>(level))},
            {"runs of every length", runsOfEveryLength()},
            {"a run longer than a block", std::string(block * 5, '\0') + "end"},
            {"all byte values", allByteValues()},
            {"the magic inside", spellingTheMagic(block / 3)},
        };
        for (const auto& [name, data] : inputs) {
            SCOPED_TRACE(std::string(name) + ", level " + std::to_string(level));
            const Bytes stream = bytesOf(bzip2(data, level));
            const char levelChar = static_cast<char>('0' + level);
            std::string joined;
            for (const Stretch s : stretchesIn(stream, 3)) {
                const Outcome expected = run(libbz2, stream, s, levelChar);
                const Outcome got = run(ours, stream, s, levelChar);
                EXPECT_EQ(got.ok, expected.ok) << "stretch at bit " << s.from;
                EXPECT_TRUE(got.bytes == expected.bytes) << "stretch at bit " << s.from;
                joined += got.bytes;
            }
            EXPECT_TRUE(joined == data) << joined.size() << " bytes of " << data.size();
        }
    }
}

// Sets `count` bits from `bit` on to `value`, most significant first.
void setBits(Bytes& bytes, std::uint64_t bit, int count, std::uint64_t value) {
    for (int i = 0; i < count; ++i, ++bit) {
        const auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
        if (value >> (count - 1 - i) & 1) {
            bytes[bit / 8] |= mask;
        } else {
            bytes[bit / 8] &= static_cast<std::uint8_t>(~mask);
        }
    }
}

// Where the fields of the block at `from` begin.
struct Fields {
    std::uint64_t crc, randomised, origin, byteMap, groups, selectors, firstLength;
};

Fields fieldsOf(const Bytes& stream, std::uint64_t from) {
    Fields f{};
    f.crc = from + 48;
    f.randomised = f.crc + 32;
    f.origin = f.randomised + 1;
    f.byteMap = f.origin + 24;
    const auto ranges = static_cast<unsigned>(readBits(stream.data(), f.byteMap, 16));
    f.groups = f.byteMap + 16 + 16 * static_cast<unsigned>(std::popcount(ranges));
    f.selectors = f.groups + 3;
    const auto listed = readBits(stream.data(), f.selectors, 15);
    std::uint64_t bit = f.selectors + 15;
    for (std::uint64_t i = 0; i < listed; ++i)
        while (readBits(stream.data(), bit++, 1) == 1) {
        }
    f.firstLength = bit;
    return f;
}

TEST(Bzip2BlockDecoder, RefusesDamagedBlocksAsLibbz2Does) {
    const std::string data = patternBytes(150000, 5);
    const Bytes stream = bytesOf(bzip2(data, 1));
    const auto stretches = stretchesIn(stream);
    ASSERT_EQ(stretches.size(), 2u);
    const Stretch first = stretches[0];
    const Fields f = fieldsOf(stream, first.from);
    ASSERT_EQ(readBits(stream.data(), f.groups, 3), 6u) << "expected six tables in the test block";
    const auto origin = readBits(stream.data(), f.origin, 24);
    struct Change {
        const char* name;
        std::uint64_t bit;
        int count;
        std::uint64_t value;
    };
    const Change changes[] = {
        {"magic", first.from + 20, 1, ~readBits(stream.data(), first.from + 20, 1) & 1},
        {"CRC", f.crc + 7, 1, ~readBits(stream.data(), f.crc + 7, 1) & 1},
        {"origin past the block", f.origin, 24, 100000},
        {"origin one further", f.origin, 24, origin + 1},
        {"origin all ones", f.origin, 24, 0xffffff},
        {"no byte values", f.byteMap, 16, 0},
        {"no tables", f.groups, 3, 0},
        {"one table", f.groups, 3, 1},
        {"seven tables", f.groups, 3, 7},
        {"no selectors", f.selectors, 15, 0},
        {"a selector past the tables", f.selectors + 15, 6, 0x3f},
        {"fewer selectors", f.selectors, 15, 1},
        {"first code length 0", f.firstLength, 5, 0},
        {"first code length 21", f.firstLength, 5, 21},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Bytes damaged = stream;
        setBits(damaged, change.bit, change.count, change.value);
        const Outcome got = run(ours, damaged, first, '1');
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got, run(libbz2, damaged, first, '1'));
    }
    const std::pair<const char*, Stretch> cuts[] = {
        {"cut in the magic", {first.from, first.from + 20}},
        {"cut in the header", {first.from, f.byteMap + 5}},
        {"cut in the tables", {first.from, f.firstLength + 40}},
        {"cut in the data", {first.from, (first.from + first.to) / 2}},
        {"one bit short", {first.from, first.to - 1}},
        {"one bit long", {first.from, first.to + 1}},
        {"up to the end magic", {first.from, stretches[1].to}},
    };
    for (const auto& [name, cut] : cuts) {
        SCOPED_TRACE(name);
        const Outcome got = run(ours, stream, cut, '1');
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got, run(libbz2, stream, cut, '1'));
    }
    // A level-9 block holds more than a level-1 stream allows.
    const Bytes large = bytesOf(bzip2(patternBytes(300000, 6), 9));
    const Stretch whole = stretchesIn(large).at(0);
    EXPECT_TRUE(run(ours, large, whole, '9').ok);
    EXPECT_EQ(run(ours, large, whole, '1'), (Outcome{}));
    EXPECT_EQ(run(libbz2, large, whole, '1'), (Outcome{}));
}

// A randomised block (legal, no longer written) goes to libbz2: our
// decoder hands it back untouched.
TEST(Bzip2BlockDecoder, LeavesRandomisedBlocksToLibbz2) {
    Bytes stream = bytesOf(bzip2(patternBytes(20000, 8), 1));
    const Stretch block = stretchesIn(stream).at(0);
    setBits(stream, fieldsOf(stream, block.from).randomised, 1, 1);
    bool called = false;
    bzip2::BlockDecoder decoder;
    EXPECT_EQ(decoder.decode(stream.data(), stream.size(), block.from, block.to, 1,
                             [&](const char*, std::size_t) { return called = true; }),
              BlockStatus::Unsupported);
    EXPECT_FALSE(called);
    EXPECT_EQ(run(ours, stream, block, '1'), run(libbz2, stream, block, '1'));
}

// Random bit flips, mostly in the headers and tables, and random cuts of a
// stream of mixed blocks: both decoders accept and refuse the same stretches
// and give the same bytes.
TEST(Bzip2BlockDecoder, AgreesWithLibbz2OnMutatedStreams) {
    std::string data = patternBytes(60000, 9) + runsOfEveryLength() + randomBytes(40000, 9) + allByteValues();
    const Bytes stream = bytesOf(bzip2(data, 1));
    const auto blocks = stretchesIn(stream);
    std::mt19937_64 random(20240611);
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        Bytes mutated = stream;
        const Stretch block = blocks[random() % blocks.size()];
        const std::uint64_t span =
            round % 2 == 0 ? std::min<std::uint64_t>(block.to - block.from, 3000) : block.to - block.from;
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < flips; ++i) {
            const std::uint64_t bit = block.from + bzip2::magicBits + random() % (span - bzip2::magicBits);
            mutated[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        }
        Stretch s = block;
        if (round % 5 == 0) s.to = s.from + random() % (s.to - s.from);
        SCOPED_TRACE("round " + std::to_string(round));
        const Outcome expected = run(libbz2, mutated, s, '1');
        ASSERT_EQ(run(ours, mutated, s, '1'), expected);
        accepted += expected.ok;
    }
    // Flips in the symbol map's unused ranges or a spare selector can leave
    // a block intact; nearly all others must fail.
    EXPECT_LT(accepted, 100);
}

}  // namespace
}  // namespace arvenhold::bzip2
