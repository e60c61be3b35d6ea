#include "core/ContentChunker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

namespace arvenhold::core {
namespace {

// The gear hash shifts one bit per byte, so after 64 bytes nothing of the
// earlier state is left: a cut depends on the last 64 bytes and the chunk's
// length only.
constexpr std::uint64_t windowBytes = 64;

// The hash is compared on its top bits, which depend on the most bytes.
// Before the average a cut needs two bits more than the average's, after it
// two bits fewer; this keeps most chunks near the average.
constexpr int normalisation = 2;

std::uint64_t topBits(int count) { return count <= 0 ? 0 : ~std::uint64_t{0} << (64 - count); }

std::uint64_t splitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

ContentChunker::ContentChunker(const ChunkerParameters& parameters) : parameters_(parameters) {
    const auto& p = parameters_;
    if (!std::has_single_bit(p.average) || p.minimum == 0 || p.minimum > p.average || p.average > p.maximum) {
        throw std::invalid_argument("chunker: parameters out of order");
    }
    const int averageBits = std::countr_zero(p.average);
    strictMask_ = topBits(averageBits + normalisation);
    looseMask_ = topBits(averageBits - normalisation);
    std::uint64_t state = p.tableSeed;
    for (auto& entry : table_) entry = splitMix(state);
}

ContentChunker::Step ContentChunker::feed(std::span<const std::uint8_t> data) {
    const auto& p = parameters_;
    const std::size_t n = data.size();
    std::size_t i = 0;
    // No cut can come before the minimum, and the hash at the minimum sees
    // only its last 64 bytes: the bytes before those need no hashing.
    const std::uint64_t unseen = p.minimum > windowBytes ? p.minimum - windowBytes : 0;
    if (length_ < unseen) {
        const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(n, unseen - length_));
        i += skip;
        length_ += skip;
    }
    std::uint64_t hash = hash_;
    std::uint64_t length = length_;
    while (i < n) {
        hash = (hash << 1) + table_[data[i]];
        ++i;
        ++length;
        if (length < p.minimum) continue;
        const std::uint64_t mask = length < p.average ? strictMask_ : looseMask_;
        if ((hash & mask) == 0 || length >= p.maximum) {
            hash_ = 0;
            length_ = 0;
            return {i, true};
        }
    }
    hash_ = hash;
    length_ = length;
    return {n, false};
}

void ContentChunker::reset() {
    hash_ = 0;
    length_ = 0;
}

std::vector<std::uint32_t> chunkLengths(std::span<const std::uint8_t> data, const ChunkerParameters& parameters) {
    ContentChunker chunker(parameters);
    std::vector<std::uint32_t> lengths;
    std::uint64_t begun = 0;
    while (!data.empty()) {
        const auto step = chunker.feed(data);
        begun += step.consumed;
        data = data.subspan(step.consumed);
        if (step.cut) {
            lengths.push_back(static_cast<std::uint32_t>(begun));
            begun = 0;
        }
    }
    if (begun > 0) lengths.push_back(static_cast<std::uint32_t>(begun));
    return lengths;
}

}  // namespace arvenhold::core
