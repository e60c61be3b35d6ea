/*
 * Advances a CRC register through tables built at compile time; the register carries over between
 * calls, so data may be split anywhere.
 */
#include "update/bzip2/Bzip2Crc.h"

#include <array>

namespace arvenhold::bzip2 {
namespace {

constexpr std::uint32_t polynomial = 0x04c11db7;

// tables[k][b]: the CRC register after byte b followed by k zero bytes,
// starting from zero.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b << 24;
        // For b = 1, seven shifts bring the bit to the top and the eighth applies the polynomial,
        // giving 0x04c11db7.
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ polynomial : c << 1;
        tables[0][b] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::uint32_t b = 0; b < 256; ++b)
            tables[k][b] = (tables[k - 1][b] << 8) ^ tables[0][tables[k - 1][b] >> 24];
    return tables;
}

constexpr Tables tables = makeTables();

}  // namespace

void Crc::update(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = state_;
    for (; size >= 8; size -= 8, data += 8) {
        c ^= std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16 | std::uint32_t{data[2]} << 8 | data[3];
        // XOR lets each byte's share be looked up alone: data[0] has seven bytes after it, hence
        // tables[7]; data[7] has none, hence tables[0].
        c = tables[7][c >> 24] ^ tables[6][(c >> 16) & 0xff] ^ tables[5][(c >> 8) & 0xff] ^ tables[4][c & 0xff] ^
            tables[3][data[4]] ^ tables[2][data[5]] ^ tables[1][data[6]] ^ tables[0][data[7]];
    }
    // At most seven bytes are left here.
    for (; size > 0; --size, ++data) c = (c << 8) ^ tables[0][(c >> 24) ^ *data];
    state_ = c;
}

}  // namespace arvenhold::bzip2
