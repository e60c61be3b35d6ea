#pragma once

#include <cstdint>
#include <filesystem>

namespace arvenhold::bench {

// The peer of the delta benchmark: a large file compressed as the publisher
// did before it cut by content, into one 900k block per 719,984 bytes
// (bzip2::singleBlockInput), on `threads` threads, joined into one stream,
// with the file's MD5 taken on the way. Returns the stream's bytes; exits
// the program when a file cannot be read or written.
std::uint64_t compressInFixedPieces(const std::filesystem::path& source, const std::filesystem::path& target,
                                    unsigned threads);

}  // namespace arvenhold::bench
