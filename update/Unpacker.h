#pragma once

#include "update/UnpackError.h"
#include "update/md5.h"

#include <filesystem>

namespace arvenhold::update {

// Size of one request to the decompressor.
inline constexpr std::size_t unpackRequestSize = 65536;

// Decompresses the single bzip2 stream in `compressed` into a new file beside
// `target`, digesting the bytes as they are written. Only when the stream
// ended cleanly, nothing follows it and the digest equals `expected` is the
// new file renamed over `target`. Otherwise the target keeps its old content
// (or stays missing), the new file is removed and UnpackError or
// std::system_error is thrown. `compressed` itself is left alone. A stream
// of 256 KiB or more is decoded block by block on every core; a smaller one
// on the calling thread. Called on the update worker.
void unpackVerified(const std::filesystem::path& compressed, const std::filesystem::path& target,
                    const Digest& expected);

}  // namespace arvenhold::update
