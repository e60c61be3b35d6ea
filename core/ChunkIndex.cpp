/*
 * Turns a chunk index into a flat little-endian byte string and back, and derives hashes and
 * positions for its chunks. Writing puts a fixed header before one fixed-size entry per chunk and
 * checks nothing; parsing reads the same fields in the same order and returns either a complete
 * index or the reason for the first rule broken. A change to the layout must therefore be made in
 * both functions and in the header and entry sizes they share. The positions are running sums over
 * the chunk lengths, so they hold only for an index whose chunks are in file order.
 */
#include "core/ChunkIndex.h"

#include <algorithm>
#include <cstring>

namespace arvenhold::core {
namespace {

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void bytes(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }
    // The argument's own type sets how many bytes are written, so widening a field in the index
    // changes the layout; the parser names its widths explicitly and must match. Lowest byte first
    // on every machine: a 32-bit 0x01020304 becomes 04 03 02 01.
    template <typename Int>
    void number(Int value) {
        for (std::size_t i = 0; i < sizeof(Int); ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }

private:
    std::string& out_;
};

// Reads from a text whose length the caller has checked.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    template <std::size_t N>
    std::array<std::uint8_t, N> bytes() {
        std::array<std::uint8_t, N> out;
        std::memcpy(out.data(), in_.data() + at_, N);
        at_ += N;
        return out;
    }
    template <typename Int>
    Int number() {
        Int value = 0;
        // Each char passes through uint8_t first; where char is signed, a byte of 0x80 or more
        // would otherwise be sign-extended and set all the higher bits of the value.
        for (std::size_t i = 0; i < sizeof(Int); ++i)
            value |= static_cast<Int>(static_cast<std::uint8_t>(in_[at_ + i])) << (8 * i);
        at_ += sizeof(Int);
        return value;
    }

private:
    std::string_view in_;
    std::size_t at_ = 0;
};

ChunkIndexRefusal refuse(std::string reason) { return {std::move(reason)}; }

}  // namespace

std::string writeChunkIndex(const ChunkIndex& index) {
    std::string out;
    out.reserve(chunkIndexHeaderBytes + index.chunks.size() * chunkIndexEntryBytes);
    Writer w(out);
    w.bytes(chunkIndexMagic.data(), chunkIndexMagic.size());
    w.number(chunkIndexVersion);
    w.number(index.parameters.minimum);
    w.number(index.parameters.average);
    w.number(index.parameters.maximum);
    w.number(index.parameters.tableSeed);
    w.number(index.fileBytes);
    w.bytes(index.fileMd5.data(), index.fileMd5.size());
    w.bytes(index.fileSha256.data(), index.fileSha256.size());
    w.number(index.streamBytes);
    w.bytes(index.streamSha256.data(), index.streamSha256.size());
    w.number(static_cast<std::uint32_t>(index.chunks.size()));
    for (const auto& chunk : index.chunks) {
        w.number(chunk.plainLength);
        w.number(chunk.bitLength);
        w.bytes(chunk.hash.data(), chunk.hash.size());
    }
    return out;
}

std::variant<ChunkIndex, ChunkIndexRefusal> parseChunkIndex(std::string_view bytes) {
    // Covers every fixed-size read up to and including the chunk count, as the reader itself
    // checks no bounds.
    if (bytes.size() < chunkIndexHeaderBytes) return refuse("shorter than its header");
    if (bytes.substr(0, chunkIndexMagic.size()) != chunkIndexMagic) return refuse("not a chunk index (magic)");
    Reader r(bytes.substr(chunkIndexMagic.size()));
    if (const auto version = r.number<std::uint32_t>(); version != chunkIndexVersion)
        return refuse("unknown version " + std::to_string(version));
    ChunkIndex index;
    index.parameters.minimum = r.number<std::uint32_t>();
    index.parameters.average = r.number<std::uint32_t>();
    index.parameters.maximum = r.number<std::uint32_t>();
    index.parameters.tableSeed = r.number<std::uint64_t>();
    // Only the built-in parameters are accepted, so the division and the length limits below never
    // rest on numbers chosen by the input.
    if (index.parameters != chunkerParameters) return refuse("unknown chunker parameters");
    index.fileBytes = r.number<std::uint64_t>();
    index.fileMd5 = r.bytes<16>();
    index.fileSha256 = r.bytes<32>();
    index.streamBytes = r.number<std::uint64_t>();
    index.streamSha256 = r.bytes<32>();
    const auto count = r.number<std::uint32_t>();
    if (count == 0 || count > chunkIndexMaxCount)
        return refuse("chunk count " + std::to_string(count) + " out of bounds");
    // Every chunk but the last has at least the minimum length. With a minimum of 1000, a file of
    // 2500 bytes allows 2500 / 1000 + 1 = 3 chunks.
    if (index.fileBytes / index.parameters.minimum + 1 < count) return refuse("more chunks than the file bytes allow");
    // An exact match before the resize means that memory is taken only for entries really present,
    // and that the loop cannot read past the end. The count is widened first so that the product
    // is not computed in 32 bits.
    if (bytes.size() != chunkIndexHeaderBytes + std::size_t{count} * chunkIndexEntryBytes)
        return refuse("length " + std::to_string(bytes.size()) + " is not what " + std::to_string(count) +
                      " chunks take");

    index.chunks.resize(count);
    std::uint64_t plainSum = 0;
    std::uint64_t bitSum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto& chunk = index.chunks[i];
        chunk.plainLength = r.number<std::uint32_t>();
        chunk.bitLength = r.number<std::uint32_t>();
        chunk.hash = r.bytes<16>();
        // The last chunk takes what is left of the file, so it may be shorter than the minimum,
        // though not empty.
        const bool last = i + 1 == count;
        if (chunk.plainLength == 0 || chunk.plainLength > index.parameters.maximum ||
            (!last && chunk.plainLength < index.parameters.minimum)) {
            return refuse("chunk " + std::to_string(i) + " length " + std::to_string(chunk.plainLength) +
                          " outside the chunker's bounds");
        }
        if (chunk.bitLength < minimumBlockBits || chunk.bitLength > maximumBlockBits)
            return refuse("chunk " + std::to_string(i) + " block of " + std::to_string(chunk.bitLength) + " bits");
        plainSum += chunk.plainLength;
        bitSum += chunk.bitLength;
    }
    if (plainSum != index.fileBytes) return refuse("chunk lengths do not add up to the file bytes");
    // The stream ends in the trailer and 0 to 7 padding bits: its bytes are
    // those the bits fill, rounded up.
    const std::uint64_t streamBits = streamHeaderBits + bitSum + streamTrailerBits;
    // For example, 800 bits need 100 bytes and 801 need 101.
    if ((streamBits + 7) / 8 != index.streamBytes) return refuse("chunk blocks do not fill the stream bytes");
    return index;
}

ChunkHash chunkHashOf(std::span<const std::uint8_t> bytes) {
    Sha256 hash;
    hash.update({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return chunkHashOf(hash.finish());
}

// Keeps the leading bytes of the SHA-256, as many as a ChunkHash holds, so a caller that already
// has the full digest need not hash the chunk again.
ChunkHash chunkHashOf(const Sha256Digest& sha256) {
    ChunkHash truncated;
    std::copy_n(sha256.begin(), truncated.size(), truncated.begin());
    return truncated;
}

std::vector<ChunkPlace> chunkPlaces(const ChunkIndex& index) {
    std::vector<ChunkPlace> places;
    places.reserve(index.chunks.size());
    std::uint64_t plain = 0;
    std::uint64_t bit = streamHeaderBits;
    for (const auto& chunk : index.chunks) {
        // The last byte is inclusive, and blocks need not start on byte boundaries. A block of 100
        // bits from bit 32 covers bytes 4 to 16, since (32 + 100 - 1) / 8 is 16; the next starts
        // at bit 132, also in byte 16, so neighbours can share a byte.
        places.push_back({plain, bit, bit / 8, (bit + chunk.bitLength - 1) / 8});
        plain += chunk.plainLength;
        bit += chunk.bitLength;
    }
    return places;
}

}  // namespace arvenhold::core
