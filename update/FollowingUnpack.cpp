/*
 * Unpacks a growing download on a background thread that takes one job at a time. The caller's
 * start() leaves a job under the mutex, the thread moves it out and unpacks it unlocked, then
 * stores either a file or an exception for finish() to hand over. Each start() clears the previous
 * outcome, so it must be followed by finish() before the next start().
 */
#include "update/FollowingUnpack.h"

#include "platform/File.h"
#include "platform/LowestPriority.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace arvenhold::update {

FollowingUnpack::~FollowingUnpack() {
    if (!thread_.joinable()) return;
    current_->abandon();
    {
        // Setting the flag under the mutex keeps the thread from missing it between testing its
        // wait condition and falling asleep.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FollowingUnpack::start(std::shared_ptr<GrowingStream> stream, std::filesystem::path compressed,
                            std::filesystem::path target, Digest expected, UnpackChecks checks) {
    {
        std::lock_guard lock(mutex_);
        // The job's own pointer moves away with the job, so this second one lets the destructor
        // reach the stream while the unpack runs.
        current_ = stream;
        job_ = Job{std::move(stream), std::move(compressed), std::move(target), expected, std::move(checks)};
        result_.reset();
        error_ = nullptr;
        done_ = false;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
    changed_.notify_all();
}

platform::SiblingTempFile FollowingUnpack::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    // Exchanging with null leaves no reference to the exception in this object once it is thrown
    // to the caller.
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    platform::SiblingTempFile file = std::move(*result_);
    result_.reset();
    return file;
}

// Thread body: one job after another until the object goes away.
void FollowingUnpack::work() {
    platform::setCurrentThreadToLowestPriority();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || job_; });
        // A wake-up without a job can only mean closing; a job still waiting at that moment is run
        // first.
        if (!job_) return;
        const Job job = std::move(*job_);
        job_.reset();
        // The unpack may last as long as the download, so the mutex is free meanwhile for finish()
        // to wait on and the destructor to take.
        lock.unlock();
        std::optional<platform::SiblingTempFile> file;
        std::exception_ptr error;
        try {
            file.emplace(unpack(job));
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        result_.reset();
        if (file) result_.emplace(std::move(*file));
        error_ = error;
        done_ = true;
        changed_.notify_all();
    }
}

// Unpacks the stream of each generation in turn until one ends within its
// own generation: either the verified file, or the fault found in it.
platform::SiblingTempFile FollowingUnpack::unpack(const Job& job) {
    for (;;) {
        // Read anew on each round, so that after a restart the next attempt follows the new
        // generation from byte 0.
        const std::uint64_t generation = job.stream->generation();
        try {
            return unpackGeneration(job, generation);
        } catch (const GrowingStream::Restarted&) {
        } catch (const UnpackCancelled&) {
            // Needs its own handler ahead of the catch-all, which would otherwise treat a cancel
            // as a possible fault in the data and might try again.
            throw;
        } catch (...) {
            if (job.stream->endedWithin(generation, job.checks.cancelled)) throw;
        }
    }
}

// Reads the stream's file from byte 0 as far as it is written in
// `generation`; the end of the stream is where the complete download ends.
platform::SiblingTempFile FollowingUnpack::unpackGeneration(const Job& job, std::uint64_t generation) {
    const auto in = platform::openFile(job.compressed, platform::FileAccess::readRefusingLinks);
    std::int64_t offset = 0;
    GrowingStream& stream = *job.stream;
    const auto read = [&](char* buffer, std::size_t size) -> std::size_t {
        for (;;) {
            const std::int64_t ready = stream.waitForBytes(generation, offset, job.checks.cancelled);
            if (ready == 0) return 0;
            const auto wanted =
                static_cast<std::size_t>(std::min<std::int64_t>(ready, static_cast<std::int64_t>(size)));
            // With 100 bytes ready and a buffer of 64, 64 are requested; if 40 arrive, the offset
            // moves by 40 and the next call continues there.
            const std::ptrdiff_t got = platform::readAt(in.get(), buffer, wanted, offset);
            if (got > 0) {
                offset += got;
                return static_cast<std::size_t>(got);
            }
            if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read the download");
            // The file is shorter than the stream announced. Returning 0 here would look like the
            // end of the stream, so the loop waits for the restart instead.
            stream.waitForRestart(generation, job.checks.cancelled);
        }
    };
    return unpackToTemporary(read, job.target, job.expected, job.checks);
}

}  // namespace arvenhold::update
