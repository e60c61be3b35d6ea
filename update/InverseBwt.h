#pragma once

#include <array>
#include <cstdint>

namespace arvenhold::update::bzip2 {

// Undoes the block-sorting transform. `forward` holds the last column of
// the sorted rotations, one byte per entry in the low 8 bits, `counts` how
// often each byte occurs in it, `origin` (below `length`) the row of the
// original. Writes the `length` bytes before sorting to `out`, using
// `backward` (as long as the column) as scratch. The front half comes from
// the forward walk through the rows, the back half from the backward walk
// from the end of the block; the two chains of dependent loads run side by
// side, which hides much of their cache misses. Any thread; never fails.
void inverseBwt(std::uint32_t* forward, std::uint32_t* backward, const std::array<std::uint32_t, 256>& counts,
                std::uint32_t length, std::uint32_t origin, std::uint8_t* out);

}  // namespace arvenhold::update::bzip2
