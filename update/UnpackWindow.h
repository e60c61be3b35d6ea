#pragma once

#include <cstddef>
#include <cstdint>

namespace arvenhold::update {

// How far a run's downloads may run ahead of its unpacks. Files whose streams
// arrive faster than they unpack (many small files from a near server) wait
// on the disk, so that the unpacks have work while a slow stream downloads
// later; the files waiting cost disk, not memory (only the queue's threads
// unpack at once).
struct UnpackWindow {
    // Files fetched and not yet installed.
    std::size_t files = 1024;
    // Bytes of their streams on the disk.
    std::int64_t streamBytes = std::int64_t{64} << 20;
};

}  // namespace arvenhold::update
