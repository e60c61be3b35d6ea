/*
 * Checks the binary index that lists the chunks of a file and the bit lengths of their compressed
 * blocks: writing, reading back, refusing damaged bytes, and working out where each block lies.
 * sampleIndex gives most tests one small index whose totals agree. The refusal cases start from
 * its written bytes and patch them at fixed offsets, so they must move with the layout.
 * parseChunkIndex returns a variant holding either the index or a refusal with a reason, so a test
 * asks which one it has before reading it.
 */
#include "core/ChunkIndex.h"

#include "core/PublishedNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace arvenhold::core {
namespace {

// Three chunks whose lengths and bits add up: 64 KiB, 64 KiB and 10 bytes,
// blocks of 1000, 2001 and 80 bits.
ChunkIndex sampleIndex() {
    ChunkIndex index;
    // The first two chunks sit exactly on the minimum, the least a chunk before the last may have;
    // only the last may be shorter.
    const std::uint32_t lengths[] = {chunkerParameters.minimum, chunkerParameters.minimum, 10};
    // 2001 is no multiple of 8, so block 2 starts inside a byte, while 80 bits is the shortest
    // block the parser takes: the refusal cases try 79.
    const std::uint32_t bits[] = {1000, 2001, 80};
    for (int i = 0; i < 3; ++i) {
        ChunkEntry chunk;
        chunk.plainLength = lengths[i];
        chunk.bitLength = bits[i];
        // Each chunk gets its own fill (0x10, 0x11, 0x12), so entries written in the wrong order
        // would not compare equal.
        chunk.hash.fill(static_cast<std::uint8_t>(0x10 + i));
        index.chunks.push_back(chunk);
        index.fileBytes += lengths[i];
    }
    index.fileMd5.fill(0xab);
    index.fileSha256.fill(0xcd);
    index.streamSha256.fill(0xef);
    // Adding 7 before dividing rounds up to whole bytes. With a 32-bit header and an 80-bit
    // trailer the sum is 3193 bits, which gives 400 bytes and 7 bits of padding.
    index.streamBytes = (streamHeaderBits + 1000 + 2001 + 80 + streamTrailerBits + 7) / 8;
    return index;
}

// Overwrites four bytes with the lowest first, so the value 2 becomes 02 00 00 00. The bytes must
// already exist, as operator[] neither grows the string nor checks the range.
void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Entries follow the header without a gap. The plain length is at the start of an entry and the
// block's bit length 4 bytes after it.
std::size_t entryAt(std::size_t chunk) { return chunkIndexHeaderBytes + chunk * chunkIndexEntryBytes; }

TEST(ChunkIndex, WrittenIndexReadsBackTheSame) {
    const ChunkIndex index = sampleIndex();
    const std::string bytes = writeChunkIndex(index);
    EXPECT_EQ(bytes.size(), chunkIndexHeaderBytes + 3 * chunkIndexEntryBytes);
    const auto parsed = parseChunkIndex(bytes);
    // The message is evaluated only when the assertion fails, so std::get is not asked for a
    // refusal that is not there.
    ASSERT_TRUE(std::holds_alternative<ChunkIndex>(parsed)) << std::get<ChunkIndexRefusal>(parsed).reason;
    EXPECT_EQ(std::get<ChunkIndex>(parsed), index);
}

TEST(ChunkIndex, DamagedOrForeignIndexesAreRefused) {
    const std::string good = writeChunkIndex(sampleIndex());
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // The offsets used here are version 8, minimum 12, average 16, maximum 20, seed 24, file bytes
    // 32, stream bytes 88 and chunk count 128. Where a case aims at one rule, other fields are
    // adjusted so that the totals still agree. The block bits grow by 8 because up to 7 more would
    // vanish in the padding of the sample's last byte.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"cut inside the header", [](std::string& b) { b.resize(chunkIndexHeaderBytes - 1); }},
        {"cut short by a byte", [](std::string& b) { b.pop_back(); }},
        {"a byte too many", [](std::string& b) { b.push_back('\0'); }},
        {"an entry too many", [](std::string& b) { b.append(chunkIndexEntryBytes, '\0'); }},
        {"another magic", [](std::string& b) { b[0] = 'X'; }},
        {"unknown version", [](std::string& b) { putU32(b, 8, 2); }},
        {"another minimum", [](std::string& b) { putU32(b, 12, chunkerParameters.minimum * 2); }},
        {"another average", [](std::string& b) { putU32(b, 16, chunkerParameters.average / 2); }},
        {"another maximum", [](std::string& b) { putU32(b, 20, chunkerParameters.maximum + 1); }},
        {"another table seed", [](std::string& b) { b[24] ^= 1; }},
        {"file bytes one more", [](std::string& b) { b[32] += 1; }},
        {"stream bytes one more", [](std::string& b) { b[88] += 1; }},
        {"stream bytes one less", [](std::string& b) { b[88] -= 1; }},
        {"no chunks",
         [](std::string& b) {
             // The entries go as well, so that the length fits a count of 0 and the count itself
             // has to be refused.
             putU32(b, 128, 0);
             b.resize(chunkIndexHeaderBytes);
         }},
        {"count beyond the bound", [](std::string& b) { putU32(b, 128, chunkIndexMaxCount + 1); }},
        {"count with its length",
         [](std::string& b) {
             // A count the file bytes cannot hold, with entries to match.
             putU32(b, 128, 4);
             b.append(chunkIndexEntryBytes, '\0');
         }},
        {"a chunk longer than the maximum",
         [](std::string& b) { putU32(b, entryAt(2), chunkerParameters.maximum + 1); }},
        {"a chunk of no bytes", [](std::string& b) { putU32(b, entryAt(2), 0); }},
        {"a chunk but the last below the minimum",
         [](std::string& b) {
             putU32(b, entryAt(0), chunkerParameters.minimum - 10);
             putU32(b, entryAt(2), 20);  // the file bytes still add up
         }},
        {"plain lengths that do not add up", [](std::string& b) { putU32(b, entryAt(2), 11); }},
        {"block bits that do not add up", [](std::string& b) { putU32(b, entryAt(1) + 4, 2001 + 8); }},
        {"a block shorter than its magic and CRC",
         [](std::string& b) {
             putU32(b, entryAt(2) + 4, 79);
             putU32(b, entryAt(1) + 4, 2002);  // the stream still filled
         }},
        {"a block longer than any", [](std::string& b) { putU32(b, entryAt(1) + 4, maximumBlockBits + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps one damage from carrying over into the next.
        std::string bytes = good;
        c.damage(bytes);
        const auto parsed = parseChunkIndex(bytes);
        ASSERT_TRUE(std::holds_alternative<ChunkIndexRefusal>(parsed));
        EXPECT_FALSE(std::get<ChunkIndexRefusal>(parsed).reason.empty());
    }
}

// Padding of 0 to 7 bits fills the last stream byte: every bit count that
// rounds to the listed bytes is accepted.
TEST(ChunkIndex, StreamBytesAllowOnlyPaddingToAWholeByte) {
    // Sixteen steps take the bit count through every remainder modulo 8 twice, including the exact
    // fit at 3200 bits, where no padding is needed.
    for (std::uint32_t extra = 0; extra < 16; ++extra) {
        SCOPED_TRACE(extra);
        ChunkIndex index = sampleIndex();
        index.chunks[1].bitLength += extra;
        const std::uint64_t bits = streamHeaderBits + 1000 + 2001 + extra + 80 + streamTrailerBits;
        index.streamBytes = (bits + 7) / 8;
        EXPECT_TRUE(std::holds_alternative<ChunkIndex>(parseChunkIndex(writeChunkIndex(index))));
        // One byte more than the rounded-up size: 3193 bits need 400 bytes and 401 are claimed;
        // 3200 bits also need 400, and there 1 is added instead of 2.
        index.streamBytes = bits / 8 + (bits % 8 ? 2 : 1);
        EXPECT_TRUE(std::holds_alternative<ChunkIndexRefusal>(parseChunkIndex(writeChunkIndex(index))));
    }
}

// The last byte is inclusive, and neighbouring blocks may share one. Block 1 ends at bit 3032, the
// first bit of byte 379, and block 2 begins at the next bit, so both need that byte.
TEST(ChunkIndex, PlacesGiveTheBytesAroundEachBlock) {
    const auto places = chunkPlaces(sampleIndex());
    ASSERT_EQ(places.size(), 3u);
    // Block 0: bits 32..1031, bytes 4..128; block 1: bits 1032..3032,
    // bytes 129..379; block 2: bits 3033..3112, bytes 379..389.
    const ChunkPlace expected[] = {
        {0, 32, 4, 128},
        {chunkerParameters.minimum, 1032, 129, 379},
        {2ull * chunkerParameters.minimum, 3033, 379, 389},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(places[i].plainOffset, expected[i].plainOffset);
        EXPECT_EQ(places[i].bitOffset, expected[i].bitOffset);
        EXPECT_EQ(places[i].firstByte, expected[i].firstByte);
        EXPECT_EQ(places[i].lastByte, expected[i].lastByte);
    }
}

// Only the leading 16 of the digest's 32 bytes are compared, in digest order.
TEST(ChunkIndex, ChunkHashIsTheStartOfTheSha256) {
    const std::string text = "abc";
    const auto hash = chunkHashOf({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // SHA-256("abc") begins ba7816bf 8f01cfea 414140de 5dae2223.
    const ChunkHash expected{0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea,
                             0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23};
    EXPECT_EQ(hash, expected);
}

// The suffix goes onto the path of the plain file, which keeps its own extension.
TEST(ChunkIndex, IndexIsNamedAfterItsStream) { EXPECT_EQ(chunkIndexPathFor("data/pack.dat"), "data/pack.dat.zip.idx"); }

}  // namespace
}  // namespace arvenhold::core
