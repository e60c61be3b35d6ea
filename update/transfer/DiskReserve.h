#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace arvenhold::update {

// Free space that a run leaves on the disk of its client folder: neither a
// download nor an unpack writes into it, and a partial stream is not kept
// for a later run when the disk holds less. A stream of a few kilobytes that
// expands to gigabytes, or an endless body, never fills the player's disk
// to the last byte.
inline constexpr std::uint64_t freeSpaceReserve = std::uint64_t{100} << 20;

// Bytes still free on the disk that holds the given path
// (platform::availableDiskBytes; a test gives a disk of its own). Throws
// std::system_error when the system cannot tell.
using AvailableBytes = std::function<std::uint64_t(const std::filesystem::path&)>;

// Writing on would leave less than freeSpaceReserve free on the disk.
class DiskSpaceLow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace arvenhold::update
