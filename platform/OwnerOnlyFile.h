#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>

namespace arvenhold::platform {

// Files that only their owner may read or write, for the publishing tools'
// secret keys. POSIX only: the publishing tools run on the operator's Linux
// machine. Any thread.

// A file that others than its owner may read or write.
struct FileNotOwnerOnly : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Creates `path` with mode 0600, refusing one that exists already (a link
// there is not followed), writes `size` bytes and forces them to the disk.
// On failure the new file is removed and std::system_error is thrown with
// the path and the system error.
void createOwnerOnlyFile(const std::filesystem::path& path, const char* data, std::size_t size);

// Reads at most `size` bytes of `path` into `buffer` and returns how many.
// Throws FileNotOwnerOnly when its group or others have any access right
// (nothing is read then), std::system_error when it cannot be opened or read.
std::size_t readOwnerOnlyFile(const std::filesystem::path& path, char* buffer, std::size_t size);

}  // namespace arvenhold::platform
