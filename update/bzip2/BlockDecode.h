#pragma once

#include "update/bzip2/BlockResult.h"
#include "update/bzip2/Bzip2BlockDecoder.h"

#include <cstddef>
#include <cstdint>

namespace arvenhold::bzip2 {

// Decodes the bzip2 block whose magic begins at bit `from` of `data` (`size`
// bytes) and which ends exactly at bit `to`, in a stream of `level` ('1' to
// '9'), and hands the bytes to `output` as they come. Our own `decoder`
// does the work; the few legal blocks it leaves alone are re-wrapped as a
// stream of their own for libbz2. True only when the block decoded to its end with
// its CRC right; false when it is damaged or `output` asked to stop. The
// checks come last, so the caller must not trust the bytes handed over
// before true is returned. Any thread, each with its own decoder; throws std::bad_alloc, DecodeError when libbz2 cannot
// start, and what `output` throws.
bool decodeBlock(bzip2::BlockDecoder& decoder, const std::uint8_t* data, std::size_t size, std::uint64_t from,
                 std::uint64_t to, char level, const BlockOutput& output);

// The same with libbz2 alone, the block re-wrapped as a stream of its own
// (rewrapBlock): the fallback of decodeBlock, and the reference that our
// decoder is compared with.
bool decodeWithLibbz2(const std::uint8_t* data, std::size_t size, std::uint64_t from, std::uint64_t to, char level,
                      const BlockOutput& output);

}  // namespace arvenhold::bzip2
