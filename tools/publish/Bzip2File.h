#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/ChunkIndex.h"
#include "core/Md5.h"

#include <optional>

namespace arvenhold::publish {

struct CompressedFile {
    update::Digest digest;          // MD5 of the source bytes
    std::uintmax_t compressedSize;  // bytes written to the target
    // For a file cut by content: its chunk index, to be published beside
    // the stream. Nothing for a file streamed through one compressor.
    std::optional<core::ChunkIndex> index;
};

// Called with the number of source bytes read since the previous call.
using ReadProgress = std::function<void(std::size_t)>;

// Writes the whole source file as exactly one bzip2 stream (900k blocks,
// nothing after the end of the stream) to `target`, and digests the source
// bytes on the way so the file is read only once. A file of at least
// core::contentCutFrom bytes is cut by core::ContentChunker into chunks of
// one block each that `threads` threads compress, and its chunk index is
// returned; the result depends on the file only, never on the number of
// threads. Throws std::system_error when a file cannot be read or written
// and std::runtime_error when libbz2 fails.
CompressedFile compressFileToBzip2(const std::filesystem::path& source, const std::filesystem::path& target,
                                   unsigned threads, const ReadProgress& onRead);

}  // namespace arvenhold::publish
