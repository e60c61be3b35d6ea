/*
 * Compresses a piece with libbz2, cuts the stream header and trailer away, and splices the
 * remaining block bits behind one shared header. compressBlock keeps no state between calls, so
 * pieces can be compressed at the same time. The joiner does keep state: blocks must be added in
 * source order, then finish called once, then the last bytes taken. A block may end in the middle
 * of a byte, which is why the joiner works in bits.
 */
#include "tools/publish/Bzip2Blocks.h"

#include <bzlib.h>

#include <stdexcept>

namespace arvenhold::publish {

namespace {

constexpr std::uint64_t endOfStreamMagic = 0x177245385090ull;
constexpr std::size_t headerBits = 32;        // "BZh9"
constexpr std::size_t trailerBits = 48 + 32;  // end-of-stream magic and combined CRC

// `count` (at most 57) bits of `bytes` starting at bit `position`, most significant first.
std::uint64_t bitsAt(const std::vector<std::uint8_t>& bytes, std::size_t position, unsigned count) {
    std::uint64_t word = 0;
    const std::size_t first = position / 8;
    for (std::size_t i = 0; i < 8; ++i) word = (word << 8) | (first + i < bytes.size() ? bytes[first + i] : 0);
    // Skipping up to 7 bits of the 64 loaded leaves at least 57. `count` must not be 0, since a
    // shift by 64 is undefined.
    return (word << (position % 8)) >> (64 - count);
}

std::vector<std::uint8_t> compressAsStream(const char* data, std::size_t size) {
    std::vector<std::uint8_t> stream(size + size / 100 + 1024);
    auto length = static_cast<unsigned>(stream.size());
    const int result = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(stream.data()), &length,
                                                const_cast<char*>(data), static_cast<unsigned>(size), 9, 0, 0);
    if (result != BZ_OK) throw std::runtime_error("bzip2: compression failed (" + std::to_string(result) + ")");
    stream.resize(length);
    return stream;
}

// The bit position of the end-of-stream marker: it is followed by the
// combined CRC and 0 to 7 zero bits that fill the last byte.
std::size_t endOfStreamPosition(const std::vector<std::uint8_t>& stream) {
    // The padding length is stored nowhere, so all eight are tried. In a stream of 800 bits with 3
    // padding bits, the marker is at 717, the CRC at 765 and the padding at 797.
    const std::size_t total = stream.size() * 8;
    for (unsigned padding = 0; padding < 8; ++padding) {
        const std::size_t position = total - padding - trailerBits;
        const bool zeroPadding = padding == 0 || bitsAt(stream, total - padding, padding) == 0;
        if (zeroPadding && bitsAt(stream, position, 48) == endOfStreamMagic) return position;
    }
    throw std::runtime_error("bzip2: no end-of-stream marker found");
}

}  // namespace

CompressedBlock compressBlock(const char* data, std::size_t size) {
    if (size == 0 || size > singleBlockInput) throw std::invalid_argument("bzip2: piece size out of range");
    std::vector<std::uint8_t> stream = compressAsStream(data, size);
    const std::size_t end = endOfStreamPosition(stream);
    CompressedBlock block;
    // The block's 48-bit magic follows the stream header, and its CRC comes right after.
    block.crc = static_cast<std::uint32_t>(bitsAt(stream, headerBits + 48, 32));
    // With one block the combined CRC equals the block's CRC.
    if (static_cast<std::uint32_t>(bitsAt(stream, end + 48, 32)) != block.crc) {
        throw std::logic_error("bzip2: a piece did not compress into exactly one block");
    }
    block.bitCount = end - headerBits;
    // The copy starts on a byte border, but its last byte may also hold the first bits of the end
    // marker. With `end` at 717, 86 bytes are kept and `bitCount` is 685, so 5 bits of the last
    // byte count.
    block.bits.assign(stream.begin() + headerBits / 8, stream.begin() + static_cast<std::ptrdiff_t>((end + 7) / 8));
    return block;
}

Bzip2StreamJoiner::Bzip2StreamJoiner() : bytes_("BZh9") {}

void Bzip2StreamJoiner::putBits(std::uint64_t value, unsigned count) {
    // Fewer than 8 bits wait between calls, so 32 more fit easily. Bits already written stay above
    // `pendingCount_` and are masked off later.
    pending_ = (pending_ << count) | (value & ((std::uint64_t{1} << count) - 1));
    pendingCount_ += count;
    while (pendingCount_ >= 8) {
        pendingCount_ -= 8;
        bytes_ += static_cast<char>((pending_ >> pendingCount_) & 0xff);
    }
}

void Bzip2StreamJoiner::add(const CompressedBlock& block) {
    const std::size_t wholeBytes = block.bitCount / 8;
    bytes_.reserve(bytes_.size() + wholeBytes + 1);
    if (pendingCount_ == 0) {
        bytes_.append(reinterpret_cast<const char*>(block.bits.data()), wholeBytes);
    } else {
        for (std::size_t i = 0; i < wholeBytes; ++i) putBits(block.bits[i], 8);
    }
    if (const unsigned rest = block.bitCount % 8) putBits(block.bits[wholeBytes] >> (8 - rest), rest);
    // The rotation makes the combined CRC depend on the order of the blocks.
    combinedCrc_ = ((combinedCrc_ << 1) | (combinedCrc_ >> 31)) ^ block.crc;
}

void Bzip2StreamJoiner::finish() {
    putBits(endOfStreamMagic >> 24, 24);
    putBits(endOfStreamMagic & 0xffffff, 24);
    putBits(combinedCrc_, 32);
    if (pendingCount_ > 0) putBits(0, 8 - pendingCount_);
}

// Bits of an unfinished byte stay in `pending_`, so adding can go on afterwards.
std::string Bzip2StreamJoiner::takeBytes() {
    std::string complete;
    complete.swap(bytes_);
    return complete;
}

}  // namespace arvenhold::publish
