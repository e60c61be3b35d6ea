#pragma once

#include <cstddef>
#include <cstdint>

namespace arvenhold::bzip2 {

// The CRC-32 that bzip2 keeps of each block's decompressed bytes: polynomial
// 0x04c11db7, most significant bit first, started at all ones and inverted
// at the end. Computed eight bytes at a time from tables. Any thread; never
// fails.
class Crc {
public:
    void update(const std::uint8_t* data, std::size_t size);
    std::uint32_t value() const { return ~state_; }

private:
    std::uint32_t state_ = 0xffffffff;
};

}  // namespace arvenhold::bzip2
