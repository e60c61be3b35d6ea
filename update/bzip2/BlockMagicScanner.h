#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace arvenhold::bzip2 {

// Finds the bzip2 block and end-of-stream magics at any bit offset in bytes
// that arrive piece by piece. A match is only a candidate: compressed data
// may hold the same 48 bits by chance. Owned and called by one thread;
// never throws except std::bad_alloc.
class BlockMagicScanner {
public:
    enum class Kind { Block, End };
    struct Match {
        std::uint64_t bit;  // position of the magic's first bit, counted from the stream's first bit
        Kind kind;
        bool operator==(const Match&) const = default;
    };

    // The first byte fed holds the stream's bits from `firstBit` on (a
    // multiple of 8).
    explicit BlockMagicScanner(std::uint64_t firstBit) : nextBit_(firstBit), firstBit_(firstBit) {}

    // Appends every magic that ends within `data`, in order of position.
    void feed(const std::uint8_t* data, std::size_t size, std::vector<Match>& found);

private:
    std::uint64_t window_ = 0;  // the last 64 bits fed, the newest lowest
    std::uint64_t nextBit_;     // position of the next bit to be fed
    std::uint64_t firstBit_;
};

}  // namespace arvenhold::bzip2
