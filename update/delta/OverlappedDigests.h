#pragma once

#include "core/Md5.h"
#include "core/Sha256.h"
#include "platform/LowestPriorityThreads.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace arvenhold::update {

// The MD5 and SHA-256 of the new file, taken on a thread of their own while
// the worker reads, re-hashes, decodes and writes the next chunks: the
// whole-file digests cost as much as the rest of the assembly. At most
// `depth` chunks wait, so memory stays a few MiB.
//
// One thread (the worker assembling the file) calls add() and matches();
// the digest thread starts with the object and is joined when it goes.
// Nothing throws but std::bad_alloc and the failure to start the thread
// (std::system_error).
class OverlappedDigests {
public:
    OverlappedDigests();
    ~OverlappedDigests();
    OverlappedDigests(const OverlappedDigests&) = delete;
    OverlappedDigests& operator=(const OverlappedDigests&) = delete;

    // Takes the next chunk of the file (swapped out of `chunk`).
    void add(std::vector<std::uint8_t>& chunk);
    // Once every chunk is added: whether the digests are the wanted ones.
    bool matches(const Digest& md5, const core::Sha256Digest& sha256);

private:
    static constexpr std::size_t depth = 4;

    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> waiting_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool ended_ = false;
    bool done_ = false;
    Digest md5_{};
    core::Sha256Digest sha256_{};
    // Last: joined before the state it uses goes.
    platform::LowestPriorityThreads thread_;
};

}  // namespace arvenhold::update
