#pragma once

#include "core/ChunkIndex.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace arvenhold::update {

// One chunk of a delta-patched file out of the files it lies in: its bytes
// from the old copy or from a fetched range piece, its block decoded from a
// piece. Any thread, each call on its own file handle.

// Reads exactly `size` bytes at `offset` of `fd` (the open `file`, named in
// the failures) into `buffer`. Throws std::system_error when the read fails
// and DeltaAbandoned when the file ends before.
void readExactly(int fd, void* buffer, std::size_t size, std::uint64_t offset, const std::filesystem::path& file);

// Decodes the block of chunk `place` from the range piece `fd` (whose byte 0
// is the stream's byte `base`) into `out`, which holds the chunk's length;
// false when the bits are not a block that decodes to exactly that many
// bytes. Throws as readExactly() when the piece cannot give the block's
// bytes.
bool decodeBlock(int fd, const std::filesystem::path& piece, std::uint64_t base, const core::ChunkPlace& place,
                 std::uint32_t bitLength, std::vector<std::uint8_t>& out);

}  // namespace arvenhold::update
