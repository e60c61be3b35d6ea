/*
 * Hashes a file's chunks in order on a second thread while the caller prepares the next ones.
 * Chunks go through a bounded queue, and their used buffers return to add() for the next chunk.
 * One mutex guards the queue, buffers, flags and results, and one condition variable signals
 * changes to all of them.
 */
#include "update/delta/OverlappedDigests.h"

#include <string_view>
#include <utility>

namespace arvenhold::update {

OverlappedDigests::OverlappedDigests() {
    thread_.start(1, [this] { run(); });
}

OverlappedDigests::~OverlappedDigests() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void OverlappedDigests::add(std::vector<std::uint8_t>& chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < depth; });
    waiting_.push_back(std::move(chunk));
    if (!spare_.empty()) {
        chunk = std::move(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
}

bool OverlappedDigests::matches(const Digest& md5, const core::Sha256Digest& sha256) {
    std::unique_lock lock(mutex_);
    ended_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return done_; });
    return md5_ == md5 && sha256_ == sha256;
}

void OverlappedDigests::run() {
    Md5 md5;
    core::Sha256 sha;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
        // Being ended does not stop the loop while chunks still wait, so matches() compares
        // digests over everything added.
        if (waiting_.empty()) break;
        std::vector<std::uint8_t> chunk = std::move(waiting_.front());
        waiting_.pop_front();
        changed_.notify_all();
        // Hashing runs unlocked, so add() can queue more meanwhile; the chunk has already left the
        // queue.
        lock.unlock();
        md5.update(chunk.data(), chunk.size());
        sha.update(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
        lock.lock();
        spare_.push_back(std::move(chunk));
    }
    md5_ = md5.finish();
    sha256_ = sha.finish();
    done_ = true;
    changed_.notify_all();
}

}  // namespace arvenhold::update
