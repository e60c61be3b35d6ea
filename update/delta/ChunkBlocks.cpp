#include "update/delta/ChunkBlocks.h"

#include "platform/File.h"
#include "platform/Utf8Path.h"
#include "update/bzip2/BlockRewrapper.h"
#include "update/bzip2/BzDecompressor.h"
#include "update/delta/DeltaErrors.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace arvenhold::update {

void readExactly(int fd, void* buffer, std::size_t size, std::uint64_t offset, const std::filesystem::path& file) {
    std::size_t done = 0;
    while (done < size) {
        const auto got = platform::readAt(fd, static_cast<char*>(buffer) + done, size - done,
                                          static_cast<std::int64_t>(offset + done));
        if (got < 0)
            throw std::system_error(errno, std::generic_category(), "cannot read " + platform::utf8FromPath(file));
        if (got == 0)
            throw DeltaAbandoned(platform::utf8FromPath(file) + " ended before byte " + std::to_string(offset + size));
        done += static_cast<std::size_t>(got);
    }
}

bool decodeBlock(int fd, const std::filesystem::path& piece, std::uint64_t base, const core::ChunkPlace& place,
                 std::uint32_t bitLength, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> bits(place.lastByte - place.firstByte + 1);
    readExactly(fd, bits.data(), bits.size(), place.firstByte - base, piece);
    const std::uint64_t from = place.bitOffset - place.firstByte * 8;
    // The level only bounds the block's size: 9 takes every block.
    const std::vector<char> stream = bzip2::rewrapBlock(bits.data(), from, from + bitLength, '9');
    bzip2::BzDecompressor decompressor;
    bz_stream& bz = decompressor.stream();
    bz.next_in = const_cast<char*>(stream.data());
    bz.avail_in = static_cast<unsigned>(stream.size());
    bz.next_out = reinterpret_cast<char*>(out.data());
    bz.avail_out = static_cast<unsigned>(out.size());
    char spare = 0;
    for (;;) {
        const int result = BZ2_bzDecompress(&bz);
        if (result == BZ_STREAM_END) return bz.avail_out == 0 && bz.next_out != &spare + 1;
        if (result != BZ_OK) return false;
        if (bz.avail_out == 0) {
            if (bz.next_out == &spare + 1) return false;  // more bytes than the chunk has
            bz.next_out = &spare;
            bz.avail_out = 1;
        } else if (bz.avail_in == 0) {
            return false;
        }
    }
}

}  // namespace arvenhold::update
