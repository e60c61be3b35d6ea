#pragma once

#include <cstdint>
#include <vector>

namespace arvenhold::bzip2 {

// `count` (at most 57) bits of `data` from bit `bit` on, most significant
// bit of each byte first, as a number. The caller makes sure they are there.
std::uint64_t readBits(const std::uint8_t* data, std::uint64_t bit, int count);

// A bzip2 stream of its own holding one block of another stream: the header
// of `level`, the bits [from, to) of `data` (a block magic, the block's CRC
// and its data), an end-of-stream magic, the block's CRC as the combined CRC
// and zero bits up to the next byte. The decompressor then checks the block
// exactly as in the whole stream. Any thread; throws only std::bad_alloc.
std::vector<char> rewrapBlock(const std::uint8_t* data, std::uint64_t from, std::uint64_t to, char level);

}  // namespace arvenhold::bzip2
