#pragma once

#include "update/bzip2/BitReader.h"

#include <array>
#include <cstdint>

namespace arvenhold::bzip2 {

// One of a block's Huffman codes, given by the code length of each symbol
// (the code is canonical: shorter codes first, equal lengths in symbol
// order). Codes of up to lookupBits bits are decoded with one look-up of the
// next bits; longer ones by comparing with the first code of each length.
// Built and used by one thread; never throws.
class HuffmanCode {
public:
    static constexpr int maxLength = 20;
    static constexpr int maxSymbols = 258;

    // `lengths` holds 1 to maxLength for each of the `symbols` symbols. False
    // when the lengths ask for more codes than there are (the code cannot be
    // decoded unambiguously). A code with codes to spare is accepted: reading
    // one of the spare codes fails.
    bool build(const std::uint8_t* lengths, int symbols);

    // The next symbol, or -1 when the bits are a code no symbol has.
    int decode(BitReader& in) const {
        const std::uint16_t entry = lookup_[in.peek(lookupBits)];
        if (entry != 0) {
            in.skip(entry & lengthMask);
            return entry >> lengthBits;
        }
        return decodeLong(in);
    }

private:
    static constexpr int lookupBits = 10;
    static constexpr int lengthBits = 5;
    static constexpr std::uint16_t lengthMask = (1 << lengthBits) - 1;

    int decodeLong(BitReader& in) const;

    // (symbol << lengthBits) | length for codes up to lookupBits long; 0 where
    // the bits begin a longer code or none.
    std::array<std::uint16_t, 1 << lookupBits> lookup_{};
    std::array<std::uint32_t, maxLength + 1> firstCode_{};   // the first code of each length
    std::array<std::uint32_t, maxLength + 1> count_{};       // codes of each length
    std::array<std::uint16_t, maxLength + 1> firstIndex_{};  // where each length begins in sorted_
    std::array<std::uint16_t, maxSymbols> sorted_{};         // symbols by length, then value
    int maxLength_ = 0;
};

}  // namespace arvenhold::bzip2
