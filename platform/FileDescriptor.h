#pragma once

#include <cstddef>

#include <filesystem>

namespace arvenhold::platform {

// Owns an open file descriptor and closes it once. Used on one thread at a
// time; moving hands the descriptor over.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // Opens `path` (O_CLOEXEC is added) or throws std::system_error naming
    // the path and carrying errno.
    static FileDescriptor open(const std::filesystem::path& path, int flags, int mode = 0);

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; returns false when close reported an error (for example a
    // delayed write failure), with errno set.
    bool close();

private:
    void reset();

    int fd_;
};

// Writes every byte to `fd`, retrying short writes and interruptions.
// Any thread; throws std::system_error on the first failure.
void writeAll(int fd, const char* data, std::size_t size);

}  // namespace arvenhold::platform
