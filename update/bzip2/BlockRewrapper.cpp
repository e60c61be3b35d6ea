#include "update/bzip2/BlockRewrapper.h"

#include "update/bzip2/BitWriter.h"
#include "update/bzip2/Bzip2Format.h"

#include <cstring>

namespace arvenhold::bzip2 {
namespace {

// Appends the whole bytes of the bits from `bit` on, shifted into byte
// alignment.
void appendAlignedBytes(const std::uint8_t* data, std::uint64_t bit, std::size_t bytes, std::vector<char>& out) {
    const std::uint8_t* from = data + bit / 8;
    const unsigned shift = bit % 8;
    const std::size_t start = out.size();
    out.resize(start + bytes);
    char* to = out.data() + start;
    if (shift == 0) {
        std::memcpy(to, from, bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i)
        to[i] = static_cast<char>((from[i] << shift) | (from[i + 1] >> (8 - shift)));
}

}  // namespace

std::uint64_t readBits(const std::uint8_t* data, std::uint64_t bit, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i, ++bit) value = (value << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1);
    return value;
}

std::vector<char> rewrapBlock(const std::uint8_t* data, std::uint64_t from, std::uint64_t to, char level) {
    const std::uint64_t length = to - from;
    std::vector<char> out;
    out.reserve(bzip2::headerBytes + length / 8 + 16);
    out.insert(out.end(), {'B', 'Z', 'h', level});
    appendAlignedBytes(data, from, length / 8, out);
    BitWriter<std::vector<char>> tail(out);
    const int restBits = static_cast<int>(length % 8);
    tail.put(readBits(data, to - restBits, restBits), static_cast<unsigned>(restBits));
    tail.put(bzip2::endMagic, bzip2::magicBits);
    tail.put(readBits(data, from + bzip2::magicBits, bzip2::crcBits), bzip2::crcBits);
    tail.flush();
    return out;
}

}  // namespace arvenhold::bzip2
