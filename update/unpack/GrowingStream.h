#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace arvenhold::update {

// The compressed stream of one file as its download writes it to disk,
// shared by the download (inside ResilientDownload::fetch on the update
// worker) and the unpack that follows it on another thread. The download
// tells where each answer's body begins and how many of the stream's bytes
// the file holds; the unpack reads only bytes that are written, and learns
// when the download started the stream over (a host refused the range, or
// the stream changed on the host), so that it starts over as well. Each
// start-over opens a new generation; bytes read in an older one are of no
// use. Every member may be called from any thread; none throws except the
// waits, as described.
class GrowingStream {
public:
    // Thrown to a reader whose generation is no longer the stream's.
    struct Restarted {};

    // ---- The download's side
    // An answer's body is written from byte `from` of the stream on: bytes
    // already written from there on are being replaced, which starts a new
    // generation.
    void bodyBegins(std::int64_t from);
    // The file now holds the stream's first `bytes` bytes.
    void written(std::int64_t bytes);
    // The whole stream is written; no further bytes and no start-over come.
    void complete();
    // The download failed or was cancelled: the stream never completes.
    void abandon();

    // How many of the stream's bytes the file holds.
    std::int64_t size() const;

    // ---- The unpack's side
    std::uint64_t generation() const;
    // Waits until bytes from `offset` on are written in `generation` and
    // returns how many may be read, or 0 once the complete stream ends at
    // `offset`. Throws Restarted when the generation has changed,
    // StreamAbandoned when the download failed, UnpackCancelled once
    // `cancelled` says so (polled while waiting).
    std::int64_t waitForBytes(std::uint64_t generation, std::int64_t offset, const std::function<bool()>& cancelled);
    // True when waitForBytes would wait now: nothing from `offset` on is
    // written yet in `generation`, and the stream neither ended nor started
    // over. Does not wait, does not throw.
    bool bytesPending(std::uint64_t generation, std::int64_t offset) const;
    // The file was found shorter than written() said, so the download has
    // cut it to start over: waits for the new generation and throws
    // Restarted, or what waitForBytes throws.
    [[noreturn]] void waitForRestart(std::uint64_t generation, const std::function<bool()>& cancelled);
    // Waits until the download has ended or started over; true when the
    // stream ended (completed or abandoned) within `generation`, or the run
    // was cancelled: an error found in that generation then stands.
    bool endedWithin(std::uint64_t generation, const std::function<bool()>& cancelled);

private:
    static constexpr std::chrono::milliseconds cancelPoll{20};

    bool readable(std::uint64_t generation, std::int64_t offset) const;
    void throwIfGone(std::uint64_t generation, const std::function<bool()>& cancelled) const;
    template <typename Predicate>
    void waitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& cancelled, Predicate ready);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    std::int64_t written_ = 0;
    bool complete_ = false;
    bool abandoned_ = false;
};

}  // namespace arvenhold::update
