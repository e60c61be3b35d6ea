#include "update/delta/DecodeAhead.h"

#include <algorithm>

namespace arvenhold::update {

DecodeAhead::DecodeAhead(RangePieces& pieces, std::vector<Job> jobs) : pieces_(pieces), jobs_(std::move(jobs)) {
    if (jobs_.empty()) return;
    const unsigned threads = std::min<unsigned>(4, platform::poolThreadCount(0));
    threads_.start(threads, [this] { run(); });
}

bool DecodeAhead::take(std::size_t chunk, std::vector<std::uint8_t>& out) {
    std::unique_lock lock(mutex_);
    if (stopped_ || taken_ >= jobs_.size() || jobs_[taken_].chunk != chunk) return false;
    changed_.wait(lock, [this] { return results_.contains(taken_) || stopped_; });
    const auto found = results_.find(taken_);
    if (found == results_.end() || !found->second.first) {
        lock.unlock();
        stop();
        return false;
    }
    out.swap(found->second.second);
    results_.erase(found);
    ++taken_;
    changed_.notify_all();
    return true;
}

void DecodeAhead::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    threads_.join();
}

void DecodeAhead::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopped_ || claimed_ == jobs_.size() || claimed_ < taken_ + window; });
        if (stopped_ || claimed_ == jobs_.size()) return;
        const std::size_t job = claimed_++;
        lock.unlock();
        std::vector<std::uint8_t> bytes;
        bool good = false;
        try {
            good = pieces_.decode(*jobs_[job].piece, *jobs_[job].range, jobs_[job].chunk, bytes);
        } catch (...) {
            // The worker meets the failure again when it decodes the chunk itself.
        }
        lock.lock();
        results_[job] = {good, std::move(bytes)};
        changed_.notify_all();
    }
}

}  // namespace arvenhold::update
