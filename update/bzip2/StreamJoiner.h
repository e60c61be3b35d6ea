#pragma once

#include "update/bzip2/BitWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace arvenhold::bzip2 {

// A large file is compressed as one bzip2 stream in pieces that run in
// parallel: each piece is compressed on its own into exactly one bzip2
// block, and the blocks are joined bit for bit behind one stream header
// and closed with one end-of-stream marker carrying the combined CRC. The
// result is a single ordinary stream (what the launcher requires), not
// several streams one after another.

// Input that always fits one 900k block: the block holds at most 899,981
// bytes after bzip2's first run-length step, which turns a run of four equal
// bytes into five, so 4/5 of that is the most that cannot overflow.
inline constexpr std::size_t singleBlockInput = 899'981 * 4 / 5;

struct CompressedBlock {
    std::vector<std::uint8_t> bits;  // the block, from its block magic on, left-aligned
    std::size_t bitCount = 0;
    std::uint32_t crc = 0;  // the block's own CRC
};

// Compresses 1 to `singleBlockInput` bytes into one block at level 9. Any
// thread; throws std::invalid_argument for a size out of range and
// std::runtime_error when libbz2 fails.
CompressedBlock compressBlock(const char* data, std::size_t size);

// Joins blocks into one level-9 stream; bytes can be taken as they are
// complete. One thread at a time.
class StreamJoiner {
public:
    StreamJoiner();
    StreamJoiner(const StreamJoiner&) = delete;
    StreamJoiner& operator=(const StreamJoiner&) = delete;

    void add(const CompressedBlock& block);
    void finish();            // end-of-stream marker, combined CRC, padding
    std::string takeBytes();  // the complete bytes written so far

private:
    std::string bytes_;
    BitWriter<std::string> writer_{bytes_};
    std::uint32_t combinedCrc_ = 0;
};

}  // namespace arvenhold::bzip2
