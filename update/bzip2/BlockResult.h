#pragma once

#include <cstddef>
#include <functional>

namespace arvenhold::bzip2 {

// Receives decompressed bytes piece by piece; returns false to stop.
using BlockOutput = std::function<bool(const char* data, std::size_t size)>;

// How decoding one bzip2 block ended.
enum class BlockStatus {
    Ok,           // decoded to its end, its CRC right
    Damaged,      // not a block that libbz2 accepts
    Unsupported,  // legal, but left to libbz2 (see Bzip2BlockDecoder)
    Stopped,      // the output asked to stop
};

}  // namespace arvenhold::bzip2
