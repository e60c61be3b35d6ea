#include "update/bzip2/BlockMagicScanner.h"

#include "update/bzip2/Bzip2Format.h"

#include <array>

namespace arvenhold::bzip2 {
namespace {

constexpr std::uint64_t magicMask = (std::uint64_t{1} << bzip2::magicBits) - 1;

// A magic that ends within the newest byte, `shift` bits above its lowest
// bit, covers the byte before it whole, as the magic's bits 8 - shift to
// 15 - shift. For each value of that byte: bit `shift` set when the block
// magic may end at that shift, bit 8 + shift for the end magic. Most bytes
// allow neither, so most bytes cost one look-up.
constexpr std::array<std::uint16_t, 256> shiftsByByte() {
    std::array<std::uint16_t, 256> table{};
    for (int shift = 0; shift < 8; ++shift) {
        table[(bzip2::blockMagic >> (8 - shift)) & 0xff] |= static_cast<std::uint16_t>(1u << shift);
        table[(bzip2::endMagic >> (8 - shift)) & 0xff] |= static_cast<std::uint16_t>(1u << (8 + shift));
    }
    return table;
}

constexpr auto possibleShifts = shiftsByByte();

}  // namespace

// After each byte the window holds the newest bits lowest; the magic can end
// at any of the byte's eight bits, the earliest (shift 7) first.
void BlockMagicScanner::feed(const std::uint8_t* data, std::size_t size, std::vector<Match>& found) {
    for (std::size_t i = 0; i < size; ++i) {
        window_ = (window_ << 8) | data[i];
        nextBit_ += 8;
        const unsigned shifts = possibleShifts[(window_ >> 8) & 0xff];
        if (shifts == 0) continue;
        const std::uint64_t fed = nextBit_ - firstBit_;
        for (int shift = 7; shift >= 0; --shift) {
            if (fed < bzip2::magicBits + static_cast<unsigned>(shift)) continue;
            const std::uint64_t bits = (window_ >> shift) & magicMask;
            if ((shifts >> shift & 1) && bits == bzip2::blockMagic)
                found.push_back({nextBit_ - shift - bzip2::magicBits, Kind::Block});
            else if ((shifts >> (8 + shift) & 1) && bits == bzip2::endMagic)
                found.push_back({nextBit_ - shift - bzip2::magicBits, Kind::End});
        }
    }
}

}  // namespace arvenhold::bzip2
