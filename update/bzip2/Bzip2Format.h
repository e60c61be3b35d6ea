#pragma once

#include <cstddef>
#include <cstdint>

// The parts of the bzip2 stream format that the parallel decoder needs to cut
// a stream into blocks and wrap each block as a stream of its own.
namespace arvenhold::bzip2 {

// "BZh" followed by the block size level '1' to '9'.
inline constexpr std::size_t headerBytes = 4;
inline constexpr std::uint64_t headerBits = headerBytes * 8;

// Every block begins with this 48-bit magic, the end of the stream with the
// other; neither is aligned to a byte.
inline constexpr int magicBits = 48;
inline constexpr std::uint64_t blockMagic = 0x314159265359;
inline constexpr std::uint64_t endMagic = 0x177245385090;

// The 32-bit CRC follows either magic: the block's own CRC after a block
// magic, the combined CRC of all blocks after the end magic.
inline constexpr int crcBits = 32;

inline constexpr bool isLevel(char c) { return c >= '1' && c <= '9'; }

// The combined CRC of the blocks so far, extended by the next block's CRC.
inline constexpr std::uint32_t combineCrc(std::uint32_t combined, std::uint32_t blockCrc) {
    return ((combined << 1) | (combined >> 31)) ^ blockCrc;
}

// An upper bound of the compressed size of one block at `level`: at most
// level * 100,000 symbols, none longer than the decoder's 20-bit code limit,
// plus the block's tables. No valid block is longer, so a stretch without a
// magic that exceeds it is damaged data.
inline constexpr std::uint64_t maxBlockBits(int level) { return std::uint64_t(level) * 100000 * 20 + 64 * 1024 * 8; }

}  // namespace arvenhold::bzip2
