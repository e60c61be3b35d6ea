#pragma once

#include "update/unpack/UnpackQueue.h"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>

namespace arvenhold::update {

// The streams a run is done with (unpacked, or found of no use), set aside
// under run temporaries' names (PartialStream::setAside) and removed on the
// unpack threads. On a
// file system that trims freed blocks at once, removing a stream waited
// for the disk for about 0.4 ms, and the worker's next request waited with
// it, file after file.
//
// Worker thread only. The queue must outlive this object, which waits for
// its removals when it goes (the owner waits earlier, still under the
// client directory's lock, with waitAll()). A stream that cannot be removed
// is logged and left to the next run.
class StreamRemovals {
public:
    explicit StreamRemovals(UnpackQueue& queue) : queue_(queue) {}
    ~StreamRemovals() { waitAll(); }
    StreamRemovals(const StreamRemovals&) = delete;
    StreamRemovals& operator=(const StreamRemovals&) = delete;

    // Removes `aside` on an unpack thread, queued at `place` (its file's
    // place in the list); nothing for an empty path. When it cannot be
    // queued, it is removed here.
    void add(std::filesystem::path aside, std::size_t place);
    // Returns once every removal added so far has run.
    void waitAll();

private:
    UnpackQueue& queue_;
    std::deque<std::shared_ptr<UnpackQueue::Task>> pending_;
};

}  // namespace arvenhold::update
