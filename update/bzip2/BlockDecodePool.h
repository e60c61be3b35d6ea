#pragma once

#include "platform/LowestPriorityThreads.h"
#include "update/bzip2/BlockResult.h"
#include "update/bzip2/Bzip2BlockDecoder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace arvenhold::bzip2 {

// One block of a bzip2 stream, its bytes copied out of the stream (the
// stream's buffer grows while the block is decoded), and what decoding it
// gave.
struct BlockJob {
    enum class State { Queued, Running, Done };

    std::uint64_t from = 0;  // the block's bits in the whole stream
    std::uint64_t to = 0;
    char level = '9';
    // The bytes that hold the bits [from, to), from the byte of `from` on;
    // empty for a stretch that cannot be a block, and freed once the block's
    // decompressed bytes are held.
    std::vector<std::uint8_t> bytes;

    // Written by the decoding thread, read once the state is Done.
    State state = State::Queued;
    bool ok = false;    // decoded cleanly, CRCs right
    bool held = false;  // `output` holds every decompressed byte
    std::vector<char> output;
};

// Decodes blocks on a few threads (one per core), at the lowest scheduling
// priority. The threads start with the second job, so a stream of one block
// starts none: the caller decodes it while it waits. A pool of no threads
// decodes every job on the caller when it waits for it. Every member is called by the
// one thread that owns the pool; throws only what starting a thread or
// allocating throws.
class BlockDecodePool {
public:
    // Decompressed bytes kept per block; a block that gives more is checked
    // all the same and marked not held.
    static constexpr std::size_t holdLimit = 4 << 20;

    explicit BlockDecodePool(unsigned threads);
    // Abandons queued and running jobs and waits for the threads to end.
    ~BlockDecodePool();
    BlockDecodePool(const BlockDecodePool&) = delete;
    BlockDecodePool& operator=(const BlockDecodePool&) = delete;

    unsigned threads() const { return threadCount_; }

    // Queues a job; one without bytes is done (and failed) at once.
    void submit(const std::shared_ptr<BlockJob>& job);
    // Takes a job that no longer matters off the queue; one that is running
    // finishes unseen.
    void drop(const std::shared_ptr<BlockJob>& job);
    // True when `job` is done. A job still queued is decoded on the calling
    // thread at once; a running one is waited for up to `timeout`.
    bool waitFor(const std::shared_ptr<BlockJob>& job, std::chrono::milliseconds timeout);
    bool done(const BlockJob& job);

    // Decodes `job` on the calling thread.
    void decode(BlockJob& job);
    // Decodes `job` again on the calling thread, handing its bytes to
    // `output`; true when it decoded cleanly.
    bool decodeAgain(const BlockJob& job, const BlockOutput& output);

private:
    static void decodeWith(bzip2::BlockDecoder& decoder, BlockJob& job, const std::atomic<bool>& abandon);
    static bool decodeAgainWith(bzip2::BlockDecoder& decoder, const BlockJob& job, const BlockOutput& output);
    void startThreads();
    void work();

    const unsigned threadCount_;
    std::size_t submitted_ = 0;
    std::atomic<bool> abandon_{false};
    std::mutex mutex_;
    std::condition_variable queued_;  // a job was queued, or the pool closes
    std::condition_variable done_;    // a job is done
    std::deque<std::shared_ptr<BlockJob>> queue_;
    bool closing_ = false;
    platform::LowestPriorityThreads threads_;
    // The owning thread's; each thread has its own. Freed with the pool, so
    // that a stream's work space goes when the stream is done.
    bzip2::BlockDecoder ownerDecoder_;
};

}  // namespace arvenhold::bzip2
