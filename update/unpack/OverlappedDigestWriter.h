#pragma once

#include "core/Md5.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace arvenhold::update {

// Writes a file piece by piece and digests what it writes. From the second
// piece on, a thread of its own digests and writes each handed-over piece
// while the caller fills the next, so a slow producer such as the
// decompressor never waits for either; a file of one piece is written
// without starting a thread.
class OverlappedDigestWriter {
public:
    static constexpr std::size_t pieceCount = 3;
    // The pieces' memory, kept by the caller so that it can be reused.
    using Pieces = std::array<std::vector<char>, pieceCount>;

    OverlappedDigestWriter(int fd, Pieces& pieces);
    // Stops the thread; pieces not yet written are dropped.
    ~OverlappedDigestWriter();
    OverlappedDigestWriter(const OverlappedDigestWriter&) = delete;
    OverlappedDigestWriter& operator=(const OverlappedDigestWriter&) = delete;

    // The piece to fill next, all of its memory; waits while every piece is
    // still queued.
    char* piece();
    // Queues the first `size` bytes of the piece being filled.
    void handOver(std::size_t size);
    // Writes everything queued and returns the digest of all of it. Throws
    // std::system_error when a write failed.
    Digest finish();

private:
    void writeQueued();
    void writePiece(std::size_t index);
    void rethrowWriteError();

    const int fd_;
    Pieces& pieces_;
    std::array<std::size_t, pieceCount> sizes_{};
    Md5 md5_;

    std::mutex mutex_;
    std::condition_variable queued_;    // a piece was queued, or the end came
    std::condition_variable released_;  // a piece was written
    std::size_t handedOver_ = 0;        // pieces queued so far
    std::size_t written_ = 0;           // pieces written so far
    bool closing_ = false;              // nothing more comes: write the rest, then stop
    bool abandoned_ = false;            // stop at once
    std::exception_ptr writeError_;
    std::thread thread_;
};

}  // namespace arvenhold::update
