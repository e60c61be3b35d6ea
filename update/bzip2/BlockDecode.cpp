#include "update/bzip2/BlockDecode.h"

#include "update/bzip2/BlockRewrapper.h"
#include "update/bzip2/BzDecompressor.h"

#include <array>
#include <vector>

namespace arvenhold::bzip2 {
namespace {

constexpr std::size_t pieceSize = 64 * 1024;

// Decompresses a stream made by rewrapBlock with libbz2: true only when it
// ended cleanly with every byte of it used and its CRCs right.
bool decodeStream(const std::vector<char>& stream, const BlockOutput& output) {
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
        const std::size_t produced = piece.size() - bz.avail_out;
        if (produced > 0 && !output(piece.data(), produced)) return false;
        if (result == BZ_STREAM_END) return bz.avail_in == 0;
        // All input used and nothing more comes out: the block is cut short.
        if (produced == 0 && bz.avail_in == 0) return false;
    }
}

}  // namespace

bool decodeBlock(bzip2::BlockDecoder& decoder, const std::uint8_t* data, std::size_t size, std::uint64_t from,
                 std::uint64_t to, char level, const BlockOutput& output) {
    const BlockStatus status = decoder.decode(data, size, from, to, level - '0', output);
    if (status == BlockStatus::Unsupported) return decodeWithLibbz2(data, size, from, to, level, output);
    return status == BlockStatus::Ok;
}

bool decodeWithLibbz2(const std::uint8_t* data, std::size_t, std::uint64_t from, std::uint64_t to, char level,
                      const BlockOutput& output) {
    return decodeStream(rewrapBlock(data, from, to, level), output);
}

}  // namespace arvenhold::bzip2
