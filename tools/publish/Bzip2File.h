#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "update/md5.h"

namespace arvenhold::publish {

struct CompressedFile {
    update::Digest digest;           // MD5 of the source bytes
    std::uintmax_t compressedSize;   // bytes written to the target
};

// Called with the number of source bytes read since the previous call.
using ReadProgress = std::function<void(std::size_t)>;

// Writes the whole source file as exactly one bzip2 stream (block size 900k,
// nothing after the end of the stream) to `target`, and digests the source
// bytes on the way so the file is read only once.
CompressedFile compressFileToBzip2(const std::filesystem::path& source, const std::filesystem::path& target,
                                   const ReadProgress& onRead);

}  // namespace arvenhold::publish
