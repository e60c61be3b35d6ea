// Every stream the publisher writes must unpack as exactly one bzip2 stream
// with nothing after it, since the launcher's unpacker fails on a second one.
#include <bzlib.h>
#include <gtest/gtest.h>

#include "core/ChunkIndex.h"
#include "core/ContentChunker.h"
#include "core/Sha256.h"
#include "tests/publish/RunProgram.h"
#include "tests/publish/ScratchFiles.h"
#include "tools/publish/Bzip2File.h"
#include "update/bzip2/BlockRewrapper.h"
#include "update/bzip2/ParallelBzip2Decoder.h"
#include "update/bzip2/StreamJoiner.h"

#include <cstdio>
#include <variant>

namespace arvenhold::publish {
namespace {
namespace fs = std::filesystem;
using bzip2::compressBlock;
using bzip2::singleBlockInput;

// Unpacks one stream; fails the test unless the stream ends exactly where the input ends.
std::string unpackSingleStream(const std::string& stream) {
    bz_stream bz{};
    EXPECT_EQ(BZ2_bzDecompressInit(&bz, 0, 0), BZ_OK);
    std::string out;
    std::vector<char> buffer(1 << 16);
    bz.next_in = const_cast<char*>(stream.data());
    bz.avail_in = static_cast<unsigned>(stream.size());
    int result = BZ_OK;
    while (result == BZ_OK) {
        // The same buffer is handed out afresh on every pass, so the unpacked size need not be
        // known beforehand.
        bz.next_out = buffer.data();
        bz.avail_out = static_cast<unsigned>(buffer.size());
        result = BZ2_bzDecompress(&bz);
        out.append(buffer.data(), buffer.size() - bz.avail_out);
        // With no input left and nothing produced, libbz2 would go on returning BZ_OK and the loop
        // would never end. Leaving with BZ_OK makes the next check fail, which is how a stream
        // that is cut short shows up.
        if (result == BZ_OK && bz.avail_in == 0 && bz.avail_out == buffer.size()) break;
    }
    EXPECT_EQ(result, BZ_STREAM_END);
    // libbz2 stops reading at the end mark of the first stream, so a second stream or stray bytes
    // remain counted here.
    EXPECT_EQ(bz.avail_in, 0u) << "bytes after the end of the stream";
    BZ2_bzDecompressEnd(&bz);
    return out;
}

// Words with runs of exactly four equal bytes: the input that grows most
// in bzip2's first step and so must still fit one block per piece.
std::string worstCaseRuns(std::size_t size) {
    std::string bytes;
    // bzip2's first step writes a count byte after four equal bytes, so a group such as "aaaa"
    // plus one other byte grows from 5 bytes to 6. The last byte of the group changes with i to
    // keep the groups apart.
    for (std::size_t i = 0; bytes.size() < size; ++i) bytes += std::string(4, 'a') + static_cast<char>(i % 251);
    bytes.resize(size);
    return bytes;
}

TEST(Bzip2File, EveryFileBecomesOneStreamThatUnpacksToItAndCarriesItsDigest) {
    testing::ScratchFolder scratch;
    // The size of pieces-exact is the smallest multiple of singleBlockInput above contentCutFrom:
    // with a cut size of 10 and a block of 4 it would be (10 / 4 + 1) * 4 = 12. The other large
    // sizes end in the middle of a block.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"two-buffers", testing::randomBytes(65536 * 2, 5)},
        {"pieces-random", testing::randomBytes(core::contentCutFrom + singleBlockInput + 17, 6)},
        {"pieces-exact", testing::randomBytes((core::contentCutFrom / singleBlockInput + 1) * singleBlockInput, 8)},
        {"pieces-runs", worstCaseRuns(core::contentCutFrom + singleBlockInput / 3)},
    };
    for (const auto& [name, bytes] : files) {
        testing::writeFile(scratch / name, bytes);
        std::uintmax_t reported = 0;
        // The callback gets the number of bytes done since its last call, not a running total, so
        // the sum must come to the size of the file, and to 0 for the empty one.
        const CompressedFile result =
            compressFileToBzip2(scratch / name, scratch / (name + ".zip"), 2, [&](std::size_t n) { reported += n; });
        const std::string stream = testing::readFile(scratch / (name + ".zip"));
        EXPECT_EQ(result.compressedSize, stream.size()) << name;
        EXPECT_EQ(unpackSingleStream(stream), bytes) << name;
        EXPECT_EQ(result.digest, update::fileDigest(scratch / name)) << name;
        EXPECT_EQ(reported, bytes.size()) << name;
    }
}

TEST(Bzip2File, StreamDependsOnTheFileNotOnTheNumberOfThreads) {
    testing::ScratchFolder scratch;
    // The length is above the cut size and no multiple of a block, so there are several pieces to
    // share out and the last one is short.
    testing::writeFile(scratch / "large", testing::randomBytes(core::contentCutFrom + 2 * singleBlockInput + 12345, 9));
    const auto one = compressFileToBzip2(scratch / "large", scratch / "one.zip", 1, nullptr);
    const auto three = compressFileToBzip2(scratch / "large", scratch / "three.zip", 3, nullptr);
    const auto seven = compressFileToBzip2(scratch / "large", scratch / "seven.zip", 7, nullptr);
    EXPECT_EQ(testing::readFile(scratch / "one.zip"), testing::readFile(scratch / "three.zip"));
    EXPECT_EQ(testing::readFile(scratch / "one.zip"), testing::readFile(scratch / "seven.zip"));
    // Checked with ASSERT because the next lines dereference the indexes.
    ASSERT_TRUE(one.index && three.index && seven.index);
    EXPECT_EQ(*one.index, *three.index);
    EXPECT_EQ(*one.index, *seven.index);
}

// A large file as game packs are: stretches that compress well, random
// stretches, and runs of four equal bytes that grow most in bzip2's first
// step.
std::string packLike(std::size_t size) {
    std::string bytes;
    // The kinds take turns, and `part` also varies them: the random stretches are 300,000 bytes at
    // part 0 and 303,000 at part 3, and the tile numbers count in steps of `part`. Equal stretches
    // would give equal chunks and hide a mix-up between them.
    for (std::uint32_t part = 0; bytes.size() < size; ++part) {
        switch (part % 3) {
            case 0:
                bytes += testing::randomBytes(300'000 + part * 1000, part);
                break;
            case 1:
                bytes += worstCaseRuns(700'000);
                break;
            default:
                for (int i = 0; i < 20'000; ++i) bytes += "tile " + std::to_string(i * part) + " grass\n";
        }
    }
    bytes.resize(size);
    return bytes;
}

std::string readWithLibbz2OneShot(const std::string& stream, std::size_t expected) {
    // The spare byte lets a result that is one byte too long come back whole and fail the caller's
    // comparison; anything longer ends in BZ_OUTBUFF_FULL. This call does not report input left
    // over after the stream, which the other readers check.
    std::string out(expected + 1, '\0');
    auto length = static_cast<unsigned>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffDecompress(out.data(), &length, const_cast<char*>(stream.data()),
                                         static_cast<unsigned>(stream.size()), 0, 0),
              BZ_OK);
    out.resize(length);
    return out;
}

// The loop of programs that read a .zip with BZ2_bzRead until BZ_STREAM_END.
std::string readWithBzReadLoop(const fs::path& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    EXPECT_NE(in, nullptr);
    int error = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&error, in, 0, 0, nullptr, 0);
    std::string out;
    char buffer[4096];
    while (error == BZ_OK) {
        const int n = BZ2_bzRead(&error, bz, buffer, sizeof buffer);
        // The call that returns BZ_STREAM_END can still deliver the last bytes, so they are
        // appended before the loop looks at `error`.
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(error, BZ_STREAM_END);
    void* unused = nullptr;
    int unusedCount = 0;
    // Has to come after BZ_STREAM_END and before BZ2_bzReadClose, which frees the buffer it points
    // into. It shows only what libbz2 had already read past the end; the fgetc below covers the
    // part of the file not read yet.
    BZ2_bzReadGetUnused(&error, bz, &unused, &unusedCount);
    EXPECT_EQ(unusedCount, 0) << "bytes after the stream";
    BZ2_bzReadClose(&error, bz);
    EXPECT_EQ(std::fgetc(in), EOF) << "bytes after the stream";
    // BZ2_bzReadClose leaves the FILE open, so it is closed here.
    std::fclose(in);
    return out;
}

std::string readWithTheEngine(const std::string& stream) {
    std::string out;
    bzip2::ParallelBzip2Decoder decoder([&](const char* data, std::size_t size) { out.append(data, size); },
                                        [] { return false; }, 2);
    // Pieces of 100,000 bytes make blocks begin and end in the middle of a push, as they do with
    // data that arrives from a network. `out` is read only after finish() has returned.
    for (std::size_t at = 0; at < stream.size(); at += 100'000)
        decoder.push(stream.data() + at, std::min<std::size_t>(100'000, stream.size() - at));
    decoder.finish();
    return out;
}

TEST(Bzip2File, AFileCutByContentIsOneStreamThatEveryReaderReadsWhole) {
    testing::ScratchFolder scratch;
    const std::string bytes = packLike(core::contentCutFrom + 3'333'333);
    testing::writeFile(scratch / "pack", bytes);
    const CompressedFile result = compressFileToBzip2(scratch / "pack", scratch / "pack.zip", 3, nullptr);
    const std::string stream = testing::readFile(scratch / "pack.zip");
    ASSERT_TRUE(result.index);

    // Each reader is compared with the source on its own and under its own label, so a failure
    // names the reader that stops early or reads too much.
    EXPECT_EQ(unpackSingleStream(stream), bytes) << "libbz2 streaming";
    EXPECT_EQ(readWithLibbz2OneShot(stream, bytes.size()), bytes) << "libbz2 one-shot";
    EXPECT_EQ(readWithBzReadLoop(scratch / "pack.zip"), bytes) << "BZ2_bzRead";
    EXPECT_EQ(readWithTheEngine(stream), bytes) << "the engine's decoder";
    const testing::ProgramResult program =
        testing::runProgram({"/usr/bin/bzip2", "-dc", (scratch / "pack.zip").string()});
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_EQ(program.output, bytes) << "bzip2 -d";
}

TEST(Bzip2File, TheIndexDescribesTheStreamAndEachChunksBlock) {
    testing::ScratchFolder scratch;
    const std::string bytes = packLike(core::contentCutFrom + 1'234'567);
    testing::writeFile(scratch / "pack", bytes);
    const CompressedFile result = compressFileToBzip2(scratch / "pack", scratch / "pack.zip", 2, nullptr);
    const std::string stream = testing::readFile(scratch / "pack.zip");
    ASSERT_TRUE(result.index);

    // What the launcher reads back is what was written.
    const auto parsed = core::parseChunkIndex(core::writeChunkIndex(*result.index));
    // The refusal is read only if the assertion fails, because gtest evaluates the streamed
    // message only then; std::get would throw on a parsed index.
    ASSERT_TRUE(std::holds_alternative<core::ChunkIndex>(parsed)) << std::get<core::ChunkIndexRefusal>(parsed).reason;
    const core::ChunkIndex& index = std::get<core::ChunkIndex>(parsed);
    EXPECT_EQ(index.fileBytes, bytes.size());
    EXPECT_EQ(index.fileMd5, result.digest);
    EXPECT_EQ(index.fileMd5, update::fileDigest(scratch / "pack"));
    core::Sha256 fileHash;
    fileHash.update(bytes);
    EXPECT_EQ(index.fileSha256, fileHash.finish());
    EXPECT_EQ(index.streamBytes, stream.size());
    core::Sha256 streamHash;
    streamHash.update(stream);
    EXPECT_EQ(index.streamSha256, streamHash.finish());

    // The chunks are the launcher's cuts of the same bytes.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::vector<std::uint32_t> lengths;
    for (const auto& chunk : index.chunks) lengths.push_back(chunk.plainLength);
    // Cutting the source again here proves that the chunk borders depend on the content alone, so
    // a launcher that cuts its own copy arrives at the same chunks.
    EXPECT_EQ(lengths, core::chunkLengths({data, bytes.size()}));

    // Each chunk comes back from the bytes of its range alone, as a range
    // fetch brings them.
    const auto places = core::chunkPlaces(index);
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& place = places[i];
        const auto* range = reinterpret_cast<const std::uint8_t*>(stream.data()) + place.firstByte;
        // lastByte is inclusive, so it must be below the size of the stream. The check stands
        // before rewrapBlock reads the range.
        ASSERT_LT(place.lastByte, stream.size());
        // Blocks start at any bit. With bitOffset 1003 and firstByte 125 the block begins 1003 -
        // 125 * 8 = 3 bits into the range.
        const std::uint64_t from = place.bitOffset - place.firstByte * 8;
        // The lone block is turned into a complete stream, so the ordinary unpacker can read it;
        // the block that ends in its last byte may share that byte with the next chunk.
        const std::vector<char> alone = bzip2::rewrapBlock(range, from, from + index.chunks[i].bitLength, '9');
        const std::string chunk = unpackSingleStream(std::string(alone.begin(), alone.end()));
        EXPECT_EQ(chunk, bytes.substr(place.plainOffset, index.chunks[i].plainLength));
        EXPECT_EQ(core::chunkHashOf({reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()}),
                  index.chunks[i].hash);
    }
}

TEST(Bzip2File, AFileBelowTheCutSizeHasNoIndex) {
    testing::ScratchFolder scratch;
    // One byte under contentCutFrom is the largest size that gets no index.
    testing::writeFile(scratch / "small", testing::randomBytes(core::contentCutFrom - 1, 3));
    EXPECT_FALSE(compressFileToBzip2(scratch / "small", scratch / "small.zip", 2, nullptr).index);
}

TEST(StreamJoiner, JoinedBlocksAtEveryBitAlignmentFormOneStream) {
    // Pieces of different lengths end at different bit positions, so the
    // joiner has to shift every following block.
    std::string whole;
    bzip2::StreamJoiner joiner;
    std::string stream;
    for (std::size_t size : {1, 2, 3, 1000, 4097, 77777, 5, 123456}) {
        const std::string piece =
            testing::randomBytes(size, static_cast<std::uint32_t>(size)) + std::string(size % 7, 'z');
        whole += piece;
        joiner.add(compressBlock(piece.data(), piece.size()));
        // Taken after every piece, so the stream is put together from parts as a writer with
        // little memory would do it; bytes already taken must not come again.
        stream += joiner.takeBytes();
    }
    joiner.finish();
    // A second take is needed because the end mark and the checksum over all blocks can be written
    // only after the last block is known.
    stream += joiner.takeBytes();
    EXPECT_EQ(unpackSingleStream(stream), whole);
}

}  // namespace
}  // namespace arvenhold::publish
