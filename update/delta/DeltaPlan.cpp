#include "update/delta/DeltaPlan.h"

#include "platform/File.h"
#include "platform/Utf8Path.h"
#include "platform/LowestPriorityThreads.h"
#include "update/unpack/UnpackError.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace arvenhold::update {
namespace fs = std::filesystem;

namespace {

// Hashes the chunks of a file on a few threads of their own while the
// worker cuts the next ones: hashing costs several times the cutting. At
// most `depth` chunks wait, so memory stays a few MiB.
class ChunkHashing {
public:
    explicit ChunkHashing(std::vector<LocalChunk>& chunks) : chunks_(chunks) {
        threads_.start(platform::poolThreadCount(0) > 4 ? 4 : platform::poolThreadCount(0), [this] { run(); });
    }
    ~ChunkHashing() { finish(); }
    ChunkHashing(const ChunkHashing&) = delete;
    ChunkHashing& operator=(const ChunkHashing&) = delete;

    // Chunk `place` of `chunks` holds `bytes` (swapped out).
    void add(std::size_t place, std::vector<std::uint8_t>& bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.size() < depth; });
        waiting_.push_back({place, std::move(bytes)});
        bytes.clear();
        changed_.notify_all();
    }
    // Waits until every chunk added is hashed.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        threads_.join();
    }

private:
    static constexpr std::size_t depth = 8;

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
            if (waiting_.empty()) return;
            auto [place, bytes] = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.notify_all();
            lock.unlock();
            const core::ChunkHash hash = core::chunkHashOf(bytes);
            lock.lock();
            chunks_[place].hash = hash;
        }
    }

    std::vector<LocalChunk>& chunks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::size_t, std::vector<std::uint8_t>>> waiting_;
    bool ended_ = false;
    // Last: joined before the state it uses goes.
    platform::LowestPriorityThreads threads_;
};

}  // namespace

std::vector<LocalChunk> chunkLocalFile(const fs::path& file, const std::function<bool()>& cancelled) {
    const platform::FileDescriptor in = platform::openFile(file, platform::FileAccess::readRefusingLinks);
    core::ContentChunker chunker;
    std::vector<std::uint8_t> buffer(1 << 20);
    std::vector<LocalChunk> chunks;
    // Reserved ahead for a file of its size, so that the hashing threads
    // never see the vector move.
    std::error_code sizeError;
    const auto fileBytes = fs::file_size(file, sizeError);
    chunks.reserve(sizeError ? 0 : fileBytes / core::chunkerParameters.minimum + 2);
    std::vector<std::uint8_t> current;
    std::uint64_t offset = 0;
    std::uint64_t chunkStart = 0;
    {
        ChunkHashing hashing(chunks);
        auto endChunk = [&](std::uint64_t end) {
            if (chunks.size() == chunks.capacity()) {
                hashing.finish();  // the file grew while it was read: hash the rest here
                throw std::runtime_error(platform::utf8FromPath(file) + " changed while it was read");
            }
            chunks.push_back({chunkStart, static_cast<std::uint32_t>(end - chunkStart), {}});
            hashing.add(chunks.size() - 1, current);
            chunkStart = end;
        };
        for (;;) {
            if (cancelled()) throw UnpackCancelled();
            const auto got =
                platform::readAt(in.get(), buffer.data(), buffer.size(), static_cast<std::int64_t>(offset));
            if (got < 0)
                throw std::system_error(errno, std::generic_category(), "cannot read " + platform::utf8FromPath(file));
            if (got == 0) break;
            std::span<const std::uint8_t> rest(buffer.data(), static_cast<std::size_t>(got));
            while (!rest.empty()) {
                const auto step = chunker.feed(rest);
                current.insert(current.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(step.consumed));
                offset += step.consumed;
                rest = rest.subspan(step.consumed);
                if (step.cut) endChunk(offset);
            }
        }
        if (offset > chunkStart) endChunk(offset);
    }
    return chunks;
}

}  // namespace arvenhold::update
