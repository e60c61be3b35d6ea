// Every stream the publisher writes must unpack as exactly one bzip2 stream
// with nothing after it, since the launcher's unpacker fails on a second one.
#include <bzlib.h>
#include <gtest/gtest.h>

#include "tests/publish/ScratchFiles.h"
#include "tools/publish/Bzip2File.h"
#include "update/bzip2/StreamJoiner.h"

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
        bz.next_out = buffer.data();
        bz.avail_out = static_cast<unsigned>(buffer.size());
        result = BZ2_bzDecompress(&bz);
        out.append(buffer.data(), buffer.size() - bz.avail_out);
        if (result == BZ_OK && bz.avail_in == 0 && bz.avail_out == buffer.size()) break;
    }
    EXPECT_EQ(result, BZ_STREAM_END);
    EXPECT_EQ(bz.avail_in, 0u) << "bytes after the end of the stream";
    BZ2_bzDecompressEnd(&bz);
    return out;
}

// Words with runs of exactly four equal bytes: the input that grows most
// in bzip2's first step and so must still fit one block per piece.
std::string worstCaseRuns(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) bytes += std::string(4, 'a') + static_cast<char>(i % 251);
    bytes.resize(size);
    return bytes;
}

TEST(Bzip2File, EveryFileBecomesOneStreamThatUnpacksToItAndCarriesItsDigest) {
    testing::ScratchFolder scratch;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"two-buffers", testing::randomBytes(65536 * 2, 5)},
        {"pieces-random", testing::randomBytes(pieceWiseFrom + singleBlockInput + 17, 6)},
        {"pieces-exact", testing::randomBytes((pieceWiseFrom / singleBlockInput + 1) * singleBlockInput, 8)},
        {"pieces-runs", worstCaseRuns(pieceWiseFrom + singleBlockInput / 3)},
    };
    for (const auto& [name, bytes] : files) {
        testing::writeFile(scratch / name, bytes);
        std::uintmax_t reported = 0;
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
    testing::writeFile(scratch / "large", testing::randomBytes(pieceWiseFrom + 2 * singleBlockInput + 12345, 9));
    compressFileToBzip2(scratch / "large", scratch / "one.zip", 1, nullptr);
    compressFileToBzip2(scratch / "large", scratch / "three.zip", 3, nullptr);
    EXPECT_EQ(testing::readFile(scratch / "one.zip"), testing::readFile(scratch / "three.zip"));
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
        stream += joiner.takeBytes();
    }
    joiner.finish();
    stream += joiner.takeBytes();
    EXPECT_EQ(unpackSingleStream(stream), whole);
}

}  // namespace
}  // namespace arvenhold::publish
