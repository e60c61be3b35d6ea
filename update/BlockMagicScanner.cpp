#include "update/BlockMagicScanner.h"

#include "update/Bzip2Format.h"

namespace arvenhold::update {
namespace {

constexpr std::uint64_t magicMask = (std::uint64_t{1} << bzip2::magicBits) - 1;

}  // namespace

// After each byte the window holds the newest bits lowest; the magic can end
// at any of the byte's eight bits, the earliest (shift 7) first.
void BlockMagicScanner::feed(const std::uint8_t* data, std::size_t size, std::vector<Match>& found) {
    for (std::size_t i = 0; i < size; ++i) {
        window_ = (window_ << 8) | data[i];
        nextBit_ += 8;
        const std::uint64_t fed = nextBit_ - firstBit_;
        if (fed < bzip2::magicBits) continue;
        const int deepest = static_cast<int>(fed - bzip2::magicBits < 7 ? fed - bzip2::magicBits : 7);
        for (int shift = deepest; shift >= 0; --shift) {
            const std::uint64_t bits = (window_ >> shift) & magicMask;
            if (bits == bzip2::blockMagic)
                found.push_back({nextBit_ - shift - bzip2::magicBits, Kind::Block});
            else if (bits == bzip2::endMagic)
                found.push_back({nextBit_ - shift - bzip2::magicBits, Kind::End});
        }
    }
}

}  // namespace arvenhold::update
