#include "update/bzip2/BlockSymbols.h"

#include "update/bzip2/Bzip2Format.h"
#include "update/bzip2/HuffmanCode.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace arvenhold::bzip2 {
namespace {

constexpr int minGroups = 2;
constexpr int maxGroups = 6;
constexpr int groupSize = 50;  // symbols coded with one selected table
// Selectors kept: a stream may list more, as many as 15 bits count, but no
// block uses more than its capacity needs.
constexpr std::uint32_t maxSelectors = 18002;
// A run's RUNA/RUNB digits weigh 1, 2, 4, ...; a digit of this weight or more
// cannot belong to any block.
constexpr std::uint32_t runWeightLimit = 2 * 1024 * 1024;

struct Tables {
    int alphabet = 0;  // byte values in use plus RUNA/RUNB and the end symbol
    // Move-to-front list, first the smallest value in use; aligned for
    // moveNearFront's 16-byte pieces.
    alignas(16) std::array<std::uint8_t, 256> values{};
    int groups = 0;
    std::array<HuffmanCode, maxGroups> codes;
    std::uint32_t selectorCount = 0;
    std::array<std::uint8_t, maxSelectors> selectors{};
};

BlockStatus readHeader(BitReader& in, BlockSymbols& block) {
    if (in.read(24) != (blockMagic >> 24) || in.read(24) != (blockMagic & 0xffffff)) return BlockStatus::Damaged;
    block.crc = in.read(32);
    // A randomised block (never written by bzip2 since 0.9.5, still legal)
    // is left to libbz2.
    if (in.readBit()) return BlockStatus::Unsupported;
    block.origin = in.read(24);
    return BlockStatus::Ok;
}

// Sixteen bits for the ranges of sixteen byte values, then sixteen for each
// range in use.
BlockStatus readByteMap(BitReader& in, Tables& t) {
    const std::uint32_t ranges = in.read(16);
    int used = 0;
    for (int range = 0; range < 16; ++range) {
        if (!(ranges >> (15 - range) & 1)) continue;
        const std::uint32_t bits = in.read(16);
        for (int i = 0; i < 16; ++i)
            if (bits >> (15 - i) & 1) t.values[used++] = static_cast<std::uint8_t>(range * 16 + i);
    }
    if (used == 0) return BlockStatus::Damaged;
    t.alphabet = used + 2;
    return BlockStatus::Ok;
}

// The selectors, each a unary number move-to-front coded over the groups.
BlockStatus readSelectors(BitReader& in, Tables& t) {
    t.groups = static_cast<int>(in.read(3));
    if (t.groups < minGroups || t.groups > maxGroups) return BlockStatus::Damaged;
    const std::uint32_t listed = in.read(15);
    if (listed == 0) return BlockStatus::Damaged;
    std::array<std::uint8_t, maxGroups> order = {0, 1, 2, 3, 4, 5};
    for (std::uint32_t i = 0; i < listed; ++i) {
        int j = 0;
        while (in.readBit())
            if (++j >= t.groups) return BlockStatus::Damaged;
        if (i >= maxSelectors) continue;
        const std::uint8_t group = order[j];
        for (; j > 0; --j) order[j] = order[j - 1];
        order[0] = group;
        t.selectors[i] = group;
    }
    t.selectorCount = listed < maxSelectors ? listed : maxSelectors;
    return BlockStatus::Ok;
}

// Each table's code lengths: five bits for the first, then for every symbol
// steps of +1 ("10") or -1 ("11") ended by "0"; every length within 1..20.
BlockStatus readCodes(BitReader& in, Tables& t) {
    std::array<std::uint8_t, HuffmanCode::maxSymbols> lengths;
    for (int g = 0; g < t.groups; ++g) {
        int length = static_cast<int>(in.read(5));
        for (int s = 0; s < t.alphabet; ++s) {
            for (;;) {
                if (length < 1 || length > HuffmanCode::maxLength) return BlockStatus::Damaged;
                if (!in.readBit()) break;
                length += in.readBit() ? -1 : 1;
            }
            lengths[s] = static_cast<std::uint8_t>(length);
        }
        if (!t.codes[g].build(lengths.data(), t.alphabet)) return BlockStatus::Unsupported;
    }
    return BlockStatus::Ok;
}

#if defined(__SSE2__)
// Indexes below this move in 16-byte pieces, those from it on by memmove.
constexpr int nearFront = 64;

// lanesUpTo[k]: the lanes 0 to k of a 16-byte piece set.
alignas(16) constexpr auto lanesUpTo = [] {
    std::array<std::array<std::uint8_t, 16>, 16> lanes{};
    for (int k = 0; k < 16; ++k)
        for (int lane = 0; lane <= k; ++lane) lanes[k][lane] = 0xff;
    return lanes;
}();

// `piece` one lane up, with the lowest lane of `entering` in lane 0.
inline __m128i shiftedUp(__m128i piece, __m128i entering) { return _mm_or_si128(_mm_slli_si128(piece, 1), entering); }
inline __m128i topLane(__m128i piece) { return _mm_srli_si128(piece, 15); }

// Shifts the entries 0 to index - 1 one place back and puts `value` first,
// a whole aligned 16-byte piece at a time. Each piece is stored as the next
// move reads it, so the store forwards to that read; the unaligned stores of
// a memmove would make the next move wait for them to reach the cache, and
// near the front, where ordinary data moves most of its entries from, that
// wait costs more than the move.
inline void moveNearFront(std::uint8_t* list, int index, std::uint8_t value) {
    auto* pieces = reinterpret_cast<__m128i*>(list);
    const int top = index / 16;
    const __m128i front = _mm_cvtsi32_si128(value);
    const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(lanesUpTo[index % 16].data()));
    const __m128i piece = _mm_load_si128(pieces + top);
    __m128i below = top > 0 ? _mm_load_si128(pieces + top - 1) : front;
    const __m128i moved = shiftedUp(piece, top > 0 ? topLane(below) : front);
    _mm_store_si128(pieces + top, _mm_or_si128(_mm_and_si128(lanes, moved), _mm_andnot_si128(lanes, piece)));
    for (int p = top - 1; p > 0; --p) {
        const __m128i next = _mm_load_si128(pieces + p - 1);
        _mm_store_si128(pieces + p, shiftedUp(below, topLane(next)));
        below = next;
    }
    if (top > 0) _mm_store_si128(pieces, shiftedUp(below, front));
}
#endif

// Moves the entry at `index` to the front of the list and returns it.
inline std::uint8_t moveToFront(std::array<std::uint8_t, 256>& list, int index) {
    const std::uint8_t value = list[index];
#if defined(__SSE2__)
    if (index < nearFront) {
        moveNearFront(list.data(), index, value);
        return value;
    }
#endif
    std::memmove(list.data() + 1, list.data(), static_cast<std::size_t>(index));
    list[0] = value;
    return value;
}

// The symbols, fifty per selector: RUNA/RUNB digits (bijective base 2, least
// significant first) repeat the front byte, every other symbol but the last
// moves the byte at its index minus one to the front.
BlockStatus readSymbols(BitReader& in, std::uint64_t end, int level, Tables& t, std::uint8_t* column,
                        BlockSymbols& block) {
    const std::uint32_t capacity = blockCapacity(level);
    const int endSymbol = t.alphabet - 1;
    std::uint32_t n = 0;
    std::uint32_t run = 0;
    std::uint32_t runWeight = 1;
    for (std::uint32_t selector = 0;; ++selector) {
        if (selector >= t.selectorCount || in.position() > end) return BlockStatus::Damaged;
        const HuffmanCode& code = t.codes[t.selectors[selector]];
        for (int k = 0; k < groupSize; ++k) {
            const int symbol = code.decode(in);
            if (symbol < 0) return BlockStatus::Damaged;
            if (symbol <= 1) {
                if (runWeight >= runWeightLimit) return BlockStatus::Damaged;
                run += static_cast<std::uint32_t>(symbol + 1) * runWeight;
                runWeight <<= 1;
                continue;
            }
            if (run > 0) {
                if (run > capacity - n) return BlockStatus::Damaged;
                const std::uint8_t value = t.values[0];
                block.counts[value] += run;
                std::memset(column + n, value, run);
                n += run;
                run = 0;
                runWeight = 1;
            }
            if (symbol == endSymbol) {
                block.length = n;
                return BlockStatus::Ok;
            }
            if (n >= capacity) return BlockStatus::Damaged;
            const std::uint8_t value = moveToFront(t.values, symbol - 1);
            ++block.counts[value];
            column[n++] = value;
        }
    }
}

}  // namespace

BlockStatus readBlockSymbols(BitReader& in, std::uint64_t end, int level, std::uint8_t* column, BlockSymbols& block) {
    block = BlockSymbols{};
    Tables t;
    BlockStatus status = readHeader(in, block);
    if (status == BlockStatus::Ok) status = readByteMap(in, t);
    if (status == BlockStatus::Ok) status = readSelectors(in, t);
    if (status == BlockStatus::Ok) status = readCodes(in, t);
    if (status == BlockStatus::Ok) status = readSymbols(in, end, level, t, column, block);
    if (status != BlockStatus::Ok) return status;
    if (block.origin >= block.length || in.position() != end) return BlockStatus::Damaged;
    return BlockStatus::Ok;
}

}  // namespace arvenhold::bzip2
