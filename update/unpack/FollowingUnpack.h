#pragma once

#include "platform/SiblingTempFile.h"
#include "update/unpack/GrowingStream.h"
#include "update/unpack/UnpackQueue.h"
#include "update/unpack/Unpacker.h"
#include "core/Md5.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace arvenhold::update {

// Unpacks the stream of one file on a thread of an UnpackQueue while its
// download is still writing it, so that decompression starts with the first
// bytes and the file's unpack can end while the next files download; when
// the download stalls, what has arrived is unpacked and written before the
// unpack waits for more. It reads the stream's file as GrowingStream says it
// grows and starts over from byte 0 when the download does. A fault it finds
// counts only once the download has ended within the same generation: a
// start-over may still bring the right bytes.
//
// Owned by one thread (the run's worker), which calls start() and then
// finish(), and may start again after a finish.
class FollowingUnpack {
public:
    explicit FollowingUnpack(UnpackQueue& queue) : queue_(queue) {}
    // Abandons the stream of a file not finished yet: an unpack that has not
    // begun never begins, one under way is waited for; its new file is
    // removed.
    ~FollowingUnpack();
    FollowingUnpack(const FollowingUnpack&) = delete;
    FollowingUnpack& operator=(const FollowingUnpack&) = delete;

    // Queues the unpack of `stream`, written into the file `compressed`, at
    // `place` in the queue, into a new file beside `target`, verified against
    // `expected` as unpackToTemporary does. Throws std::system_error when no
    // thread can be made.
    void start(std::size_t place, std::shared_ptr<GrowingStream> stream, std::filesystem::path compressed,
               std::filesystem::path target, Digest expected, UnpackChecks checks);
    // Waits for the file started last and returns its verified new file, or
    // throws what ended its unpack (StreamAbandoned when the download
    // failed).
    platform::SiblingTempFile finish();
    // Takes the file's unpack off the queue when it has not begun: true when
    // it never will (finish() must not be called then). Otherwise waits for
    // it to end and returns false; finish() then gives its outcome.
    bool withdraw();

private:
    struct Job {
        std::shared_ptr<GrowingStream> stream;
        std::filesystem::path compressed;
        std::filesystem::path target;
        Digest expected;
        UnpackChecks checks;
    };
    // What the queue's thread leaves for finish().
    struct Outcome {
        std::optional<platform::SiblingTempFile> file;
        std::exception_ptr error;
    };

    static void run(const Job& job, Outcome& outcome);
    static platform::SiblingTempFile unpack(const Job& job);
    static platform::SiblingTempFile unpackGeneration(const Job& job, std::uint64_t generation);

    UnpackQueue& queue_;
    std::shared_ptr<GrowingStream> stream_;    // the stream of the file started last
    std::shared_ptr<UnpackQueue::Task> task_;  // its unpack, until finished
    std::shared_ptr<Outcome> outcome_;
};

}  // namespace arvenhold::update
