#pragma once

#include <cstdint>
#include <filesystem>

namespace arvenhold::publish {

// The number of bytes the single bzip2 stream in `stream` unpacks to,
// counted by decompressing it without keeping the output. Throws
// std::runtime_error when the file cannot be read or is not one clean
// bzip2 stream with nothing after it (launchers would refuse it too).
std::uint64_t unpackedSizeOf(const std::filesystem::path& stream);

}  // namespace arvenhold::publish
