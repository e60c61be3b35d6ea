#include "update/bzip2/ParallelBzip2Decoder.h"

#include "tests/common/TempDir.h"
#include "tests/update/Bzip2.h"
#include "tests/update/ChildProcess.h"
#include "update/bzip2/BlockMagicScanner.h"
#include "update/bzip2/Bzip2Format.h"
#include "update/bzip2/DecodeError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace arvenhold::bzip2 {
namespace {

using testing::bzip2;
using testing::patternBytes;

using Kind = BlockMagicScanner::Kind;

// Every candidate magic of a whole stream.
std::vector<BlockMagicScanner::Match> magicsIn(const std::string& stream) {
    std::vector<BlockMagicScanner::Match> found;
    BlockMagicScanner scanner(bzip2::headerBits);
    scanner.feed(reinterpret_cast<const std::uint8_t*>(stream.data()) + bzip2::headerBytes,
                 stream.size() - bzip2::headerBytes, found);
    return found;
}

struct Decoded {
    std::string output;
    std::exception_ptr error;
};

// Feeds `stream` in pieces of `piece` bytes and collects what reaches the sink.
Decoded decode(const std::string& stream, std::size_t piece, unsigned threads = 0) {
    Decoded decoded;
    try {
        ParallelBzip2Decoder decoder([&](const char* data, std::size_t size) { decoded.output.append(data, size); },
                                     [] { return false; }, threads);
        for (std::size_t at = 0; at < stream.size(); at += piece)
            decoder.push(stream.data() + at, std::min(piece, stream.size() - at));
        decoder.finish();
    } catch (...) {
        decoded.error = std::current_exception();
    }
    return decoded;
}

// Whole reads on more threads than cores, small pieces on one thread, and
// for short streams pieces of a few bytes that split every magic.
void expectDecodesTo(const std::string& stream, const std::string& data) {
    std::vector<std::pair<std::size_t, unsigned>> ways = {{std::size_t{1} << 20, 3}, {4093, 1}};
    if (stream.size() < 300000) ways.emplace_back(7, 2);
    for (const auto& [piece, threads] : ways) {
        SCOPED_TRACE("piece " + std::to_string(piece) + ", threads " + std::to_string(threads));
        const Decoded decoded = decode(stream, piece, threads);
        EXPECT_FALSE(decoded.error);
        EXPECT_TRUE(decoded.output == data)
            << "output differs, " << decoded.output.size() << " of " << data.size() << " bytes";
    }
}

// Random bytes drawn from the given values only, never two alike in a row:
// runs of four would add their length bytes to the block.
std::string bytesFrom(const std::vector<unsigned char>& values, std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out;
    while (out.size() < size) {
        const auto c = static_cast<char>(values[random() % values.size()]);
        if (out.empty() || out.back() != c) out.push_back(c);
    }
    return out;
}

// A block's header lists the byte values it uses: 16 bits for the sixteen
// ranges of 16 values, then 16 bits for each range in use. A block that uses
// values of the first three ranges only, chosen so that the three words spell
// the 48 bits of `magic`, carries that magic inside its compressed data.
std::vector<unsigned char> valuesSpelling(std::uint64_t magic) {
    std::vector<unsigned char> values;
    for (int range = 0; range < 3; ++range) {
        const auto word = static_cast<unsigned>(magic >> (16 * (2 - range))) & 0xffff;
        for (int j = 0; j < 16; ++j)
            if (word >> (15 - j) & 1) values.push_back(static_cast<unsigned char>(range * 16 + j));
    }
    return values;
}

TEST(BlockMagicScanner, FindsBothMagicsAtEveryBitOffsetAcrossPieces) {
    for (unsigned offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(offset);
        // Zero bits, a block magic at bit 20 + offset, an end magic 100 bits later.
        std::vector<std::uint8_t> bytes(40, 0);
        auto put = [&](std::uint64_t at, std::uint64_t value) {
            for (int i = 0; i < bzip2::magicBits; ++i)
                if (value >> (bzip2::magicBits - 1 - i) & 1) bytes[(at + i) / 8] |= 0x80 >> ((at + i) % 8);
        };
        put(20 + offset, bzip2::blockMagic);
        put(120 + offset, bzip2::endMagic);
        std::vector<BlockMagicScanner::Match> found;
        BlockMagicScanner scanner(0);
        for (auto byte : bytes) scanner.feed(&byte, 1, found);
        EXPECT_EQ(found,
                  (std::vector<BlockMagicScanner::Match>{{20 + offset, Kind::Block}, {120 + offset, Kind::End}}));
    }
}

TEST(ParallelBzip2Decoder, DecodesBlocksStartingAtEveryBitOffset) {
    std::string data;
    for (unsigned seed = 1; data.size() < 4000000; ++seed) data += patternBytes(100003, seed);
    const std::string stream = bzip2(data, 1);
    std::set<std::uint64_t> offsets;
    for (const auto& magic : magicsIn(stream)) offsets.insert(magic.bit % 8);
    ASSERT_EQ(offsets.size(), 8u) << "the test stream does not start blocks at every bit offset";
    expectDecodesTo(stream, data);
}

TEST(ParallelBzip2Decoder, MagicsInsideCompressedDataDoNotChangeTheOutput) {
    for (std::uint64_t magic : {bzip2::blockMagic, bzip2::endMagic}) {
        SCOPED_TRACE(magic);
        const std::string data = bytesFrom(valuesSpelling(magic), 450000, 7);
        const std::string stream = bzip2(data, 1);
        // Each block's value list is a false magic 121 bits after its own
        // magic (48 magic, 32 CRC, 1 randomised, 24 origin, 16 range bits).
        const auto magics = magicsIn(stream);
        std::size_t falseOnes = 0;
        for (std::size_t i = 1; i < magics.size(); ++i)
            if (magics[i].bit - magics[i - 1].bit == 121 &&
                magics[i].kind == (magic == bzip2::blockMagic ? Kind::Block : Kind::End))
                ++falseOnes;
        ASSERT_GE(falseOnes, 4u);
        expectDecodesTo(stream, data);
    }
}

TEST(ParallelBzip2Decoder, BlocksLargerThanItHoldsAreDecodedAgainInOrder) {
    // Runs of zeros: a block of level 1 unpacks to about 5 MB.
    std::string data;
    for (unsigned seed = 1; seed < 3; ++seed) data += std::string(6000000, '\0') + patternBytes(50000, seed);
    expectDecodesTo(bzip2(data, 1), data);
}

TEST(ParallelBzip2Decoder, FaultyStreamsFailAndNeverDeliverWrongBytes) {
    const std::string data = patternBytes(700000);
    const std::string stream = bzip2(data, 1);
    const auto magics = magicsIn(stream);
    ASSERT_GE(magics.size(), 4u);
    std::string damaged = stream;
    for (std::size_t i = stream.size() / 2; i < stream.size() / 2 + 16; ++i)
        damaged[i] = static_cast<char>(~damaged[i]);
    std::string badCrc = stream;  // the second block's CRC
    badCrc[(magics[1].bit + bzip2::magicBits) / 8 + 1] ^= 0x10;
    std::string badCombined = stream;
    badCombined[stream.size() - 2] ^= 0x01;
    const std::size_t atSecondBlock = magics[1].bit / 8;
    const std::pair<const char*, std::string> cases[] = {
        {"cut off", stream.substr(0, stream.size() / 2)},
        {"cut off at a block", stream.substr(0, atSecondBlock)},
        {"cut off by one byte", stream.substr(0, stream.size() - 1)},
        {"cut off in the header", stream.substr(0, 3)},
        {"damaged", damaged},
        {"a block's CRC wrong", badCrc},
        {"the combined CRC wrong", badCombined},
        {"a second stream follows", stream + bzip2("more")},
        {"garbage follows", stream + "garbage"},
        {"one byte follows", stream + '\0'},
        {"not bzip2", data},
        {"a header only", "BZh9"},
        {"empty", ""},
    };
    for (const auto& [name, content] : cases) {
        for (std::size_t piece : {std::size_t{1} << 20, std::size_t{997}}) {
            SCOPED_TRACE(std::string(name) + ", piece " + std::to_string(piece));
            const Decoded decoded = decode(content, piece);
            ASSERT_TRUE(decoded.error);
            EXPECT_THROW(std::rethrow_exception(decoded.error), DecodeError);
            EXPECT_EQ(data.compare(0, decoded.output.size(), decoded.output), 0) << "wrong bytes delivered";
        }
    }
}

TEST(ParallelBzip2Decoder, CancelStopsAtTheNextBlock) {
    const std::string data = patternBytes(700000);
    const std::string stream = bzip2(data, 1);
    bool cancel = false;
    std::size_t delivered = 0;
    ParallelBzip2Decoder decoder(
        [&](const char*, std::size_t size) {
            delivered += size;
            cancel = true;
        },
        [&] { return cancel; });
    EXPECT_THROW(
        {
            for (std::size_t at = 0; at < stream.size(); at += 1000)
                decoder.push(stream.data() + at, std::min<std::size_t>(1000, stream.size() - at));
            decoder.finish();
        },
        DecodeCancelled);
    EXPECT_LT(delivered, data.size());
}

// The bytes stop after five whole blocks of six: settle() delivers those
// five, however many helpers decode them (more helpers than blocks, too, so
// that no full window makes push() wait), and the stream then goes on.
TEST(ParallelBzip2Decoder, SettleDeliversEveryWholeBlockPushed) {
    const std::string data = patternBytes(600'000, 5);
    const std::string stream = bzip2(data, 1);
    const std::size_t arrived = stream.size() - 10;  // the end magic is cut off
    for (const unsigned threads : {1u, 3u, 16u, ParallelBzip2Decoder::callingThreadOnly}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        std::string output;
        ParallelBzip2Decoder decoder([&](const char* bytes, std::size_t size) { output.append(bytes, size); },
                                     [] { return false; }, threads);
        for (std::size_t at = 0; at < arrived; at += 65536)
            decoder.push(stream.data() + at, std::min<std::size_t>(65536, arrived - at));
        decoder.settle();
        // Level 1: a block holds at most 100,000 bytes, the last one at least
        // what the other five leave.
        EXPECT_GE(output.size(), data.size() - 100'000);
        EXPECT_LT(output.size(), data.size());
        EXPECT_TRUE(output == data.substr(0, output.size()));
        decoder.push(stream.data() + arrived, stream.size() - arrived);
        decoder.finish();
        EXPECT_TRUE(output == data) << output.size() << " of " << data.size() << " bytes";
    }
}

// Streams written by the command-line tools (installed by scripts/setup).
TEST(ParallelBzip2Decoder, DecodesStreamsOfTheCommandLineTools) {
    testing::TempDir dir;
    std::string data;
    for (unsigned seed = 1; data.size() < 2000000; ++seed) data += patternBytes(77777, seed);
    testing::writeFile(dir.path() / "data", data);
    const std::string input = (dir.path() / "data").string();
    for (const auto& command : {std::vector<std::string>{"/usr/bin/bzip2", "-9", "-c", input},
                                std::vector<std::string>{"/usr/bin/lbzip2", "-9", "-n", "2", "-c", input}}) {
        SCOPED_TRACE(command[0]);
        ASSERT_TRUE(std::filesystem::exists(command[0])) << "run scripts/setup";
        testing::ChildProcess tool(command);
        ASSERT_EQ(tool.wait(), 0) << tool.err();
        const std::string stream = tool.out();
        ASSERT_GE(magicsIn(stream).size(), 3u);
        expectDecodesTo(stream, data);
    }
}

}  // namespace
}  // namespace arvenhold::bzip2
