#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/Md5.h"

namespace arvenhold::publish {

struct CompressedFile {
    update::Digest digest;          // MD5 of the source bytes
    std::uintmax_t compressedSize;  // bytes written to the target
};

// Called with the number of source bytes read since the previous call.
using ReadProgress = std::function<void(std::size_t)>;

// Files from this size on are compressed in pieces on several threads.
inline constexpr std::uintmax_t pieceWiseFrom = 4 << 20;

// Writes the whole source file as exactly one bzip2 stream (900k blocks,
// nothing after the end of the stream) to `target`, and digests the source
// bytes on the way so the file is read only once. A large file is cut into
// pieces of one block each that `threads` threads compress; the result
// depends on the file only, never on the number of threads.
CompressedFile compressFileToBzip2(const std::filesystem::path& source, const std::filesystem::path& target,
                                   unsigned threads, const ReadProgress& onRead);

}  // namespace arvenhold::publish
