#pragma once

#include <cstddef>
#include <cstdint>

namespace arvenhold::bzip2 {

// Reads bits most significant first from a byte range, starting at any bit,
// through a 64-bit buffer that holds the next bits at its top. Past the end
// of the range it reads zero bits and never touches memory there; position()
// tells how far it went, so the caller sees an overrun. Owned by one thread;
// never fails.
class BitReader {
public:
    // Bits are counted from `data`'s first byte; reading starts at `bit`,
    // which must lie within the `size` bytes.
    BitReader(const std::uint8_t* data, std::size_t size, std::uint64_t bit)
        : base_(data), next_(data + bit / 8), end_(data + size) {
        refill();
        skip(static_cast<int>(bit % 8));
    }

    // The next `count` bits (1 to 32) without taking them.
    std::uint32_t peek(int count) {
        if (held_ < count) refill();
        return static_cast<std::uint32_t>(buffer_ >> (64 - count));
    }
    // Takes `count` bits (at most what peek() returned before).
    void skip(int count) {
        buffer_ <<= count;
        held_ -= count;
    }
    std::uint32_t read(int count) {
        const std::uint32_t value = peek(count);
        skip(count);
        return value;
    }
    bool readBit() { return read(1) != 0; }

    // The bit to be read next, counted from the first byte's first bit.
    std::uint64_t position() const {
        return static_cast<std::uint64_t>(next_ - base_) * 8 + padding_ - static_cast<std::uint64_t>(held_);
    }

private:
    // Tops the buffer up to at least 56 bits. Eight bytes are loaded at once
    // while eight remain; the bits of a byte only partly taken lie below the
    // held ones and are loaded again, identically, by the next refill.
    void refill() {
        if (end_ - next_ >= 8) {
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word = (word << 8) | next_[i];
            buffer_ |= word >> held_;
            const int bytes = (63 - held_) >> 3;
            next_ += bytes;
            held_ += bytes * 8;
            return;
        }
        while (held_ <= 56) {
            if (next_ < end_) {
                buffer_ |= std::uint64_t{*next_++} << (56 - held_);
            } else {
                padding_ += 8;  // zero bits past the end
            }
            held_ += 8;
        }
    }

    const std::uint8_t* base_;
    const std::uint8_t* next_;
    const std::uint8_t* end_;
    std::uint64_t buffer_ = 0;
    int held_ = 0;
    std::uint64_t padding_ = 0;
};

}  // namespace arvenhold::bzip2
