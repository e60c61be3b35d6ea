#pragma once

#include "update/bzip2/BlockResult.h"
#include "update/bzip2/InverseBwt.h"

#include <cstdint>
#include <vector>

namespace arvenhold::bzip2 {

// Undoes the run-length coding that bzip2 applies before sorting: after four
// equal bytes the next byte counts further repeats (0 to 255). Hands the
// result to `output` in pieces of `piece`'s size (which it uses as its
// buffer) while computing its CRC. Ok only when the CRC equals `crc`;
// Damaged when it differs or the bytes end after four equal ones without a
// count; Stopped when `output` asked to stop. The bytes handed over before
// the result are not to be trusted until it is Ok. Any thread; throws what
// `output` throws.
BlockStatus undoRunLength(const std::vector<TextPiece>& text, std::uint32_t crc, std::vector<std::uint8_t>& piece,
                          const BlockOutput& output);

}  // namespace arvenhold::bzip2
