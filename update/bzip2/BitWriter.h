#pragma once

#include <cstddef>
#include <cstdint>

namespace arvenhold::bzip2 {

// Appends bits to a byte container (std::string or std::vector<char>), most
// significant bit first, as the bzip2 format lays them out. Bits that do not
// yet fill a byte wait in the writer until more come or flush() pads them.
// Any thread that owns the container; throws only what growing it throws.
template <class Bytes>
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : out_(out) {}
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    // Appends the low `count` bits of `value`; `count` is at most 56.
    void put(std::uint64_t value, unsigned count) {
        if (count == 0) return;
        pending_ = (pending_ << count) | (value & ((std::uint64_t{1} << count) - 1));
        pendingCount_ += count;
        while (pendingCount_ >= 8) {
            pendingCount_ -= 8;
            out_.push_back(static_cast<char>((pending_ >> pendingCount_) & 0xff));
        }
    }

    // Appends whole bytes; copied as they are while the writer is on a byte
    // boundary, shifted otherwise.
    void putBytes(const std::uint8_t* data, std::size_t size) {
        if (pendingCount_ == 0) {
            out_.insert(out_.end(), reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
            return;
        }
        for (std::size_t i = 0; i < size; ++i) put(data[i], 8);
    }

    // Fills the last byte with zero bits.
    void flush() {
        if (pendingCount_ > 0) put(0, 8 - pendingCount_);
    }

private:
    Bytes& out_;
    std::uint64_t pending_ = 0;  // bits not yet forming a whole byte, low bits
    unsigned pendingCount_ = 0;
};

}  // namespace arvenhold::bzip2
