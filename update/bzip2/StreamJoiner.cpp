#include "update/bzip2/StreamJoiner.h"

#include "update/bzip2/BlockRewrapper.h"
#include "update/bzip2/Bzip2Format.h"

#include <bzlib.h>

#include <stdexcept>

namespace arvenhold::bzip2 {
namespace {

constexpr std::uint64_t trailerBits = magicBits + crcBits;  // end-of-stream magic and combined CRC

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
std::uint64_t endOfStreamPosition(const std::vector<std::uint8_t>& stream) {
    const std::uint64_t total = stream.size() * 8;
    for (int padding = 0; padding < 8; ++padding) {
        const std::uint64_t position = total - padding - trailerBits;
        const bool zeroPadding = padding == 0 || readBits(stream.data(), total - padding, padding) == 0;
        if (zeroPadding && readBits(stream.data(), position, magicBits) == endMagic) return position;
    }
    throw std::runtime_error("bzip2: no end-of-stream marker found");
}

}  // namespace

CompressedBlock compressBlock(const char* data, std::size_t size) {
    if (size == 0 || size > singleBlockInput) throw std::invalid_argument("bzip2: piece size out of range");
    std::vector<std::uint8_t> stream = compressAsStream(data, size);
    const std::uint64_t end = endOfStreamPosition(stream);
    CompressedBlock block;
    block.crc = static_cast<std::uint32_t>(readBits(stream.data(), headerBits + magicBits, crcBits));
    // With one block the combined CRC equals the block's CRC.
    if (static_cast<std::uint32_t>(readBits(stream.data(), end + magicBits, crcBits)) != block.crc) {
        throw std::logic_error("bzip2: a piece did not compress into exactly one block");
    }
    block.bitCount = end - headerBits;
    block.bits.assign(stream.begin() + headerBytes, stream.begin() + static_cast<std::ptrdiff_t>((end + 7) / 8));
    return block;
}

StreamJoiner::StreamJoiner() : bytes_("BZh9") {}

void StreamJoiner::add(const CompressedBlock& block) {
    const std::size_t wholeBytes = block.bitCount / 8;
    bytes_.reserve(bytes_.size() + wholeBytes + 1);
    writer_.putBytes(block.bits.data(), wholeBytes);
    if (const unsigned rest = block.bitCount % 8) writer_.put(block.bits[wholeBytes] >> (8 - rest), rest);
    combinedCrc_ = combineCrc(combinedCrc_, block.crc);
}

void StreamJoiner::finish() {
    writer_.put(endMagic, magicBits);
    writer_.put(combinedCrc_, crcBits);
    writer_.flush();
}

std::string StreamJoiner::takeBytes() {
    std::string complete;
    complete.swap(bytes_);
    return complete;
}

}  // namespace arvenhold::bzip2
