#pragma once

#include "core/ContentChunker.h"
#include "core/Md5.h"
#include "core/Sha256.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace arvenhold::core {

// The chunk index "<path>.zip.idx" published beside the stream of a large
// file. The stream holds one bzip2 block per chunk, back to back behind the
// 4-byte stream header; the index tells a launcher that has an older copy of
// the file which chunks it lacks and which bytes of the stream carry them.
//
// Layout, integers little-endian:
//   header (132 bytes): magic "ARVHIDX\x1a", version (u32), chunker minimum,
//   average, maximum (u32 each), table seed (u64), file bytes (u64), file
//   MD5 (16), file SHA-256 (32), stream bytes (u64), stream SHA-256 (32),
//   chunk count (u32);
//   then per chunk (24 bytes): plain length (u32), bit length of its block
//   in the stream (u32), the first 16 bytes of the SHA-256 of its bytes.

inline constexpr std::string_view chunkIndexMagic{"ARVHIDX\x1a", 8};
inline constexpr std::uint32_t chunkIndexVersion = 1;
inline constexpr std::size_t chunkIndexHeaderBytes = 132;
inline constexpr std::size_t chunkIndexEntryBytes = 24;
// Far above any real file (4M chunks of at least 64 KiB: 256 GiB), so that
// a damaged count cannot make a parser reserve memory for it.
inline constexpr std::uint32_t chunkIndexMaxCount = 1u << 22;

// What the index assumes of the bzip2 stream around the blocks: a 4-byte
// header before the first block, and after the last one the 48-bit end
// magic, the 32-bit combined CRC and zero bits up to a whole byte.
inline constexpr std::uint64_t streamHeaderBits = 32;
inline constexpr std::uint64_t streamTrailerBits = 48 + 32;
// A block at level 9 holds at least its magic and CRC and at most 900,000
// symbols of 20 bits plus its tables.
inline constexpr std::uint32_t minimumBlockBits = 48 + 32;
inline constexpr std::uint32_t maximumBlockBits = 900000 * 20 + 64 * 1024 * 8;

using ChunkHash = std::array<std::uint8_t, 16>;

struct ChunkEntry {
    std::uint32_t plainLength = 0;
    std::uint32_t bitLength = 0;
    ChunkHash hash{};

    friend bool operator==(const ChunkEntry&, const ChunkEntry&) = default;
};

struct ChunkIndex {
    ChunkerParameters parameters = chunkerParameters;
    std::uint64_t fileBytes = 0;
    update::Digest fileMd5{};
    Sha256Digest fileSha256{};
    std::uint64_t streamBytes = 0;
    Sha256Digest streamSha256{};
    std::vector<ChunkEntry> chunks;

    friend bool operator==(const ChunkIndex&, const ChunkIndex&) = default;
};

// The index as published. Any thread; writes what it is given unchecked.
std::string writeChunkIndex(const ChunkIndex& index);

// A refused index: why, for the log.
struct ChunkIndexRefusal {
    std::string reason;
};

// Reads an index strictly: the exact length its count gives, a count within
// bounds, this version and this build's chunker parameters, every chunk
// length within the chunker's bounds, plain lengths adding up to the file
// bytes and block bits filling the stream bytes exactly (header, blocks,
// trailer, at most 7 bits of padding). Anything else is refused with the
// reason. Any thread; never throws but std::bad_alloc.
std::variant<ChunkIndex, ChunkIndexRefusal> parseChunkIndex(std::string_view bytes);

// The first 16 bytes of the SHA-256 of a chunk's bytes. Any thread.
ChunkHash chunkHashOf(std::span<const std::uint8_t> bytes);
// The same from the SHA-256 of bytes hashed piece by piece.
ChunkHash chunkHashOf(const Sha256Digest& sha256);

// Where a chunk lies in the file and in the stream.
struct ChunkPlace {
    std::uint64_t plainOffset;  // its first byte in the file
    std::uint64_t bitOffset;    // the first bit of its block (the block magic) in the stream
    std::uint64_t firstByte;    // the stream bytes firstByte..lastByte (both included) hold the block's bits
    std::uint64_t lastByte;
};

// The places of all chunks of a parsed index, in order. Any thread.
std::vector<ChunkPlace> chunkPlaces(const ChunkIndex& index);

}  // namespace arvenhold::core
