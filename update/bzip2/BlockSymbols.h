#pragma once

#include "update/bzip2/BitReader.h"
#include "update/bzip2/BlockResult.h"

#include <array>
#include <cstdint>

namespace arvenhold::bzip2 {

// What a block's header and symbols give: its stored CRC, where the original
// row stands, and its last column of the sorted rotations.
struct BlockSymbols {
    std::uint32_t crc = 0;
    std::uint32_t origin = 0;
    std::uint32_t length = 0;                 // bytes in the column
    std::array<std::uint32_t, 256> counts{};  // how often each byte occurs in it
};

// The most bytes a block of `level` holds before the inverse transform.
inline constexpr std::uint32_t blockCapacity(int level) { return static_cast<std::uint32_t>(level) * 100000; }

// Reads one block from its magic through its end-of-block symbol: the
// header, the byte map, the Huffman tables and their selectors, and the
// move-to-front and run-coded symbols, whose bytes go to `column` (room for
// blockCapacity(level)). The
// block must end exactly at bit `end`. Damaged wherever libbz2 would refuse
// the block; Unsupported for a randomised block or a table with more codes
// than fit. Any thread; never throws.
BlockStatus readBlockSymbols(BitReader& in, std::uint64_t end, int level, std::uint8_t* column, BlockSymbols& block);

}  // namespace arvenhold::bzip2
