/*
 * Runs a bzip2 stream held in memory through libbz2, passes the output on in pieces of up to 64
 * KiB, and accepts the stream only if its end falls on the last input byte.
 */
#include "update/BlockDecode.h"

#include "update/BzDecompressor.h"

#include <array>

namespace arvenhold::update {
namespace {

constexpr std::size_t pieceSize = 64 * 1024;

}  // namespace

bool decodeBlock(const std::vector<char>& stream, const BlockOutput& output) {
    BzDecompressor decompressor;
    bz_stream& bz = decompressor.stream();
    bz.next_in = const_cast<char*>(stream.data());
    bz.avail_in = static_cast<unsigned>(stream.size());
    std::array<char, pieceSize> piece;
    for (;;) {
        bz.next_out = piece.data();
        bz.avail_out = static_cast<unsigned>(piece.size());
        const int result = BZ2_bzDecompress(&bz);
        if (result != BZ_OK && result != BZ_STREAM_END) return false;
        // The library counts avail_out down: 65000 left of 65536 means 536 new bytes.
        const std::size_t produced = piece.size() - bz.avail_out;
        if (produced > 0 && !output(piece.data(), produced)) return false;
        // Bytes after the end of the stream count as damage: 3 spare ones leave avail_in at 3 and
        // give false.
        if (result == BZ_STREAM_END) return bz.avail_in == 0;
        // All input used and nothing more comes out: the block is cut short.
        if (produced == 0 && bz.avail_in == 0) return false;
    }
}

}  // namespace arvenhold::update
