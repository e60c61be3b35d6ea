#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace arvenhold::update {

// Receives decompressed bytes piece by piece; returns false to stop.
using BlockOutput = std::function<bool(const char* data, std::size_t size)>;

// Decompresses a stream made by rewrapBlock and hands the bytes to `output`
// as they come. True only when the stream ended cleanly with every byte of it
// used and its CRCs right; false when it is damaged or `output` asked to
// stop. The decompressor's checks come last, so the caller must not trust
// the bytes handed over before true is returned. Any thread; throws
// UnpackError when the decompressor cannot start, and what `output` throws.
bool decodeBlock(const std::vector<char>& stream, const BlockOutput& output);

}  // namespace arvenhold::update
