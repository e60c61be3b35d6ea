#include "update/unpack/GrowingStream.h"

#include "update/unpack/UnpackError.h"

#include <algorithm>

namespace arvenhold::update {

void GrowingStream::bodyBegins(std::int64_t from) {
    {
        std::lock_guard lock(mutex_);
        if (from >= written_) return;
        ++generation_;
        written_ = from;
    }
    changed_.notify_all();
}

void GrowingStream::written(std::int64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        written_ = bytes;
    }
    changed_.notify_all();
}

void GrowingStream::complete() {
    {
        std::lock_guard lock(mutex_);
        complete_ = true;
    }
    changed_.notify_all();
}

void GrowingStream::abandon() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
}

std::int64_t GrowingStream::size() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::uint64_t GrowingStream::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

// Under the lock.
void GrowingStream::throwIfGone(std::uint64_t generation, const std::function<bool()>& cancelled) const {
    if (generation != generation_) throw Restarted();
    if (abandoned_) throw StreamAbandoned();
    if (cancelled && cancelled()) throw UnpackCancelled();
}

// Waits in slices, so that a cancel is seen although nothing changes.
template <typename Predicate>
void GrowingStream::waitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& cancelled,
                              Predicate ready) {
    while (!ready()) {
        if (cancelled && cancelled()) return;
        changed_.wait_for(lock, cancelPoll);
    }
}

// Under the lock: waitForBytes has an answer for the reader at `offset`.
bool GrowingStream::readable(std::uint64_t generation, std::int64_t offset) const {
    return generation != generation_ || abandoned_ || complete_ || written_ > offset;
}

bool GrowingStream::bytesPending(std::uint64_t generation, std::int64_t offset) const {
    std::lock_guard lock(mutex_);
    return !readable(generation, offset);
}

std::int64_t GrowingStream::waitForBytes(std::uint64_t generation, std::int64_t offset,
                                         const std::function<bool()>& cancelled) {
    std::unique_lock lock(mutex_);
    waitUntil(lock, cancelled, [&] { return readable(generation, offset); });
    throwIfGone(generation, cancelled);
    return written_ - std::min(offset, written_);
}

void GrowingStream::waitForRestart(std::uint64_t generation, const std::function<bool()>& cancelled) {
    std::unique_lock lock(mutex_);
    waitUntil(lock, cancelled, [&] { return generation != generation_ || abandoned_ || complete_; });
    throwIfGone(generation, cancelled);
    throw UnpackError("the download's file is shorter than the bytes written to it");
}

bool GrowingStream::endedWithin(std::uint64_t generation, const std::function<bool()>& cancelled) {
    std::unique_lock lock(mutex_);
    waitUntil(lock, cancelled, [&] { return generation != generation_ || abandoned_ || complete_; });
    return generation == generation_;
}

}  // namespace arvenhold::update
