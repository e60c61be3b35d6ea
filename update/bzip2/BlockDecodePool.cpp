#include "update/bzip2/BlockDecodePool.h"

#include "platform/Log.h"
#include "update/bzip2/BlockDecode.h"

namespace arvenhold::bzip2 {

BlockDecodePool::BlockDecodePool(unsigned threads) : threadCount_(threads) {}

BlockDecodePool::~BlockDecodePool() {
    abandon_ = true;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    threads_.join();
}

void BlockDecodePool::submit(const std::shared_ptr<BlockJob>& job) {
    if (job->bytes.empty()) {
        job->state = BlockJob::State::Done;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    if (++submitted_ == 2) startThreads();
    queued_.notify_one();
}

void BlockDecodePool::drop(const std::shared_ptr<BlockJob>& job) {
    std::lock_guard lock(mutex_);
    std::erase(queue_, job);
}

bool BlockDecodePool::waitFor(const std::shared_ptr<BlockJob>& job, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (job->state == BlockJob::State::Queued) {
        std::erase(queue_, job);
        job->state = BlockJob::State::Running;
        lock.unlock();
        decodeWith(ownerDecoder_, *job, abandon_);
        lock.lock();
        job->state = BlockJob::State::Done;
        return true;
    }
    return done_.wait_for(lock, timeout, [&] { return job->state == BlockJob::State::Done; });
}

bool BlockDecodePool::done(const BlockJob& job) {
    std::lock_guard lock(mutex_);
    return job.state == BlockJob::State::Done;
}

void BlockDecodePool::decode(BlockJob& job) { decodeWith(ownerDecoder_, job, std::atomic<bool>{false}); }

bool BlockDecodePool::decodeAgain(const BlockJob& job, const BlockOutput& output) {
    return decodeAgainWith(ownerDecoder_, job, output);
}

void BlockDecodePool::decodeWith(bzip2::BlockDecoder& decoder, BlockJob& job, const std::atomic<bool>& abandon) {
    job.held = true;
    job.output.clear();
    job.ok = decodeAgainWith(decoder, job, [&](const char* data, std::size_t size) {
        if (abandon) return false;
        if (job.held && job.output.size() + size <= holdLimit) {
            job.output.insert(job.output.end(), data, data + size);
        } else if (job.held) {
            // Too much to keep: check the block to its end, decode it again when its turn comes.
            job.held = false;
            std::vector<char>().swap(job.output);
        }
        return true;
    });
    // A block whose bytes are all held is never decoded again.
    if (job.ok && job.held) std::vector<std::uint8_t>().swap(job.bytes);
}

bool BlockDecodePool::decodeAgainWith(bzip2::BlockDecoder& decoder, const BlockJob& job, const BlockOutput& output) {
    const std::uint64_t base = job.from / 8 * 8;
    return decodeBlock(decoder, job.bytes.data(), job.bytes.size(), job.from - base, job.to - base, job.level, output);
}

void BlockDecodePool::startThreads() {
    threads_.start(threadCount_, [this] { work(); });
}

void BlockDecodePool::work() {
    bzip2::BlockDecoder decoder;
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (closing_) return;
        auto job = std::move(queue_.front());
        queue_.pop_front();
        job->state = BlockJob::State::Running;
        lock.unlock();
        try {
            decodeWith(decoder, *job, abandon_);
        } catch (...) {
            // No memory, or libbz2 could not start: the job fails and
            // the caller sees a damaged block.
            platform::Failure failure;
            failure.what = "decode a bzip2 block";
            platform::describeCurrentException(failure);
            platform::logFailure(failure);
            job->ok = false;
        }
        lock.lock();
        job->state = BlockJob::State::Done;
        done_.notify_all();
    }
}

}  // namespace arvenhold::bzip2
