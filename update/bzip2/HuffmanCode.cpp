#include "update/bzip2/HuffmanCode.h"

namespace arvenhold::bzip2 {

bool HuffmanCode::build(const std::uint8_t* lengths, int symbols) {
    count_.fill(0);
    maxLength_ = 0;
    for (int s = 0; s < symbols; ++s) {
        ++count_[lengths[s]];
        if (lengths[s] > maxLength_) maxLength_ = lengths[s];
    }
    std::uint32_t code = 0;
    std::uint16_t index = 0;
    for (int length = 1; length <= maxLength; ++length) {
        firstCode_[length] = code;
        firstIndex_[length] = index;
        code += count_[length];
        if (code > (std::uint32_t{1} << length)) return false;
        index = static_cast<std::uint16_t>(index + count_[length]);
        code <<= 1;
    }
    std::array<std::uint16_t, maxLength + 1> next = firstIndex_;
    for (int s = 0; s < symbols; ++s) sorted_[next[lengths[s]]++] = static_cast<std::uint16_t>(s);

    lookup_.fill(0);
    for (int length = 1; length <= lookupBits; ++length) {
        for (std::uint32_t i = 0; i < count_[length]; ++i) {
            const std::uint16_t symbol = sorted_[firstIndex_[length] + i];
            const std::uint32_t first = (firstCode_[length] + i) << (lookupBits - length);
            const auto entry = static_cast<std::uint16_t>(symbol << lengthBits | length);
            for (std::uint32_t j = 0; j < (1u << (lookupBits - length)); ++j) lookup_[first + j] = entry;
        }
    }
    return true;
}

// No code of up to lookupBits bits matched, so at each longer length the
// bits are at least that length's first code: they are one of its codes
// when below the first code plus the count.
int HuffmanCode::decodeLong(BitReader& in) const {
    const std::uint32_t bits = in.peek(maxLength);
    for (int length = lookupBits + 1; length <= maxLength_; ++length) {
        const std::uint32_t offset = (bits >> (maxLength - length)) - firstCode_[length];
        if (offset < count_[length]) {
            in.skip(length);
            return sorted_[firstIndex_[length] + offset];
        }
    }
    return -1;
}

}  // namespace arvenhold::bzip2
