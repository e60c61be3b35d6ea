#pragma once

#include "platform/SiblingTempFile.h"
#include "update/GrowingStream.h"
#include "update/Unpacker.h"
#include "update/md5.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace arvenhold::update {

// Unpacks the stream of one file at a time on a thread of its own (at the
// lowest scheduling priority) while its download is still writing it, so
// that decompression starts with the first bytes and a file's unpack can
// end while the next file downloads. It reads the stream's file as
// GrowingStream says it grows and starts over from byte 0 when the download
// does. A fault it finds counts only once the download has ended within the
// same generation: a start-over may still bring the right bytes.
//
// The worker that owns it calls start() and then finish(), one file at a
// time. The thread starts with the first file and ends with the object.
class FollowingUnpack {
public:
    FollowingUnpack() = default;
    // Abandons the stream of the file under way and waits for its unpack to
    // end; its new file is removed.
    ~FollowingUnpack();
    FollowingUnpack(const FollowingUnpack&) = delete;
    FollowingUnpack& operator=(const FollowingUnpack&) = delete;

    // Starts unpacking `stream`, written into the file `compressed`, into a
    // new file beside `target`, verified against `expected` as
    // unpackToTemporary does. Throws std::system_error when no thread can be
    // made.
    void start(std::shared_ptr<GrowingStream> stream, std::filesystem::path compressed, std::filesystem::path target,
               Digest expected, UnpackChecks checks);
    // Waits for the file started last and returns its verified new file, or
    // throws what ended its unpack (StreamAbandoned when the download
    // failed).
    platform::SiblingTempFile finish();

private:
    struct Job {
        std::shared_ptr<GrowingStream> stream;
        std::filesystem::path compressed;
        std::filesystem::path target;
        Digest expected;
        UnpackChecks checks;
    };

    void work();
    static platform::SiblingTempFile unpack(const Job& job);
    static platform::SiblingTempFile unpackGeneration(const Job& job, std::uint64_t generation);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> job_;
    std::shared_ptr<GrowingStream> current_;  // the stream of the file started last
    std::optional<platform::SiblingTempFile> result_;
    std::exception_ptr error_;
    bool done_ = false;
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace arvenhold::update
