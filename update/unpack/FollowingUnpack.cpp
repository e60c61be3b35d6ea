#include "update/unpack/FollowingUnpack.h"

#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace arvenhold::update {

FollowingUnpack::~FollowingUnpack() {
    if (!task_) return;
    stream_->abandon();
    queue_.withdrawOrWait(task_);
}

void FollowingUnpack::start(std::size_t place, std::shared_ptr<GrowingStream> stream, std::filesystem::path compressed,
                            std::filesystem::path target, Digest expected, UnpackChecks checks) {
    auto outcome = std::make_shared<Outcome>();
    auto task = std::make_shared<UnpackQueue::Task>(
        [job = Job{stream, std::move(compressed), std::move(target), expected, std::move(checks)}, outcome] {
            run(job, *outcome);
        });
    queue_.add(place, task);
    stream_ = std::move(stream);
    task_ = std::move(task);
    outcome_ = std::move(outcome);
}

platform::SiblingTempFile FollowingUnpack::finish() {
    queue_.wait(*task_);
    task_.reset();
    const std::shared_ptr<Outcome> outcome = std::move(outcome_);
    if (outcome->error) std::rethrow_exception(outcome->error);
    return std::move(*outcome->file);
}

bool FollowingUnpack::withdraw() {
    if (!queue_.withdrawOrWait(task_)) return false;
    task_.reset();
    outcome_.reset();
    return true;
}

// On a thread of the queue.
void FollowingUnpack::run(const Job& job, Outcome& outcome) {
    try {
        outcome.file.emplace(unpack(job));
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

// Unpacks the stream of each generation in turn until one ends within its
// own generation: either the verified file, or the fault found in it.
platform::SiblingTempFile FollowingUnpack::unpack(const Job& job) {
    for (;;) {
        const std::uint64_t generation = job.stream->generation();
        try {
            return unpackGeneration(job, generation);
        } catch (const GrowingStream::Restarted&) {
        } catch (const UnpackCancelled&) {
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
    const auto read = [&](char* buffer, std::size_t size, StreamWait wait) -> std::size_t {
        if (wait == StreamWait::no && stream.bytesPending(generation, offset)) return streamBytesPending;
        for (;;) {
            const std::int64_t ready = stream.waitForBytes(generation, offset, job.checks.cancelled);
            if (ready == 0) return 0;
            const auto wanted =
                static_cast<std::size_t>(std::min<std::int64_t>(ready, static_cast<std::int64_t>(size)));
            const std::ptrdiff_t got = platform::readAt(in.get(), buffer, wanted, offset);
            if (got > 0) {
                offset += got;
                return static_cast<std::size_t>(got);
            }
            if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read the download");
            stream.waitForRestart(generation, job.checks.cancelled);
        }
    };
    return unpackToTemporary(read, job.target, job.expected, job.checks);
}

}  // namespace arvenhold::update
