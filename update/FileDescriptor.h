#pragma once

#include <unistd.h>

namespace arvenhold::update {

// Owns an open file descriptor and closes it once.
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

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; returns false when close reported an error (for example a
    // delayed write failure).
    bool close() {
        if (fd_ < 0) return true;
        int result = ::close(release());
        return result == 0;
    }

private:
    void reset() {
        if (fd_ >= 0) ::close(release());
    }

    int fd_;
};

}  // namespace arvenhold::update
