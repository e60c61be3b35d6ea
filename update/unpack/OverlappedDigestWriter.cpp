#include "update/unpack/OverlappedDigestWriter.h"

#include "platform/File.h"

#include <cerrno>
#include <system_error>

namespace arvenhold::update {
namespace {

void writeAll(int fd, const char* data, std::size_t size) {
    if (!platform::writeAll(fd, data, size))
        throw std::system_error(errno, std::generic_category(), "cannot write the unpacked file");
}

}  // namespace

OverlappedDigestWriter::OverlappedDigestWriter(int fd, Pieces& pieces) : fd_(fd), pieces_(pieces) {}

OverlappedDigestWriter::~OverlappedDigestWriter() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

// The caller fills piece number `handedOver_`; it is free once the piece that
// used the same memory `pieceCount` pieces earlier has been written.
char* OverlappedDigestWriter::piece() {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return handedOver_ - written_ < pieceCount || writeError_; });
    if (writeError_) std::rethrow_exception(writeError_);
    return pieces_[handedOver_ % pieceCount].data();
}

void OverlappedDigestWriter::handOver(std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        sizes_[handedOver_ % pieceCount] = size;
        ++handedOver_;
    }
    // The first piece waits: a file that fits in it is written without a thread.
    if (handedOver_ < 2) return;
    if (!thread_.joinable()) thread_ = std::thread([this] { writeQueued(); });
    queued_.notify_one();
}

Digest OverlappedDigestWriter::finish() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        queued_.notify_one();
        thread_.join();
        rethrowWriteError();
    } else if (written_ < handedOver_) {
        writePiece(written_ % pieceCount);
        ++written_;
    }
    return md5_.finish();
}

// Thread body: writes the queued pieces in order. After a failed write the
// remaining pieces are only released, so that the caller never waits for
// them; it sees the error at its next call.
void OverlappedDigestWriter::writeQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return abandoned_ || closing_ || written_ < handedOver_; });
        if (abandoned_ || written_ == handedOver_) return;
        const std::size_t index = written_ % pieceCount;
        const bool failed = writeError_ != nullptr;
        lock.unlock();
        std::exception_ptr error;
        if (!failed) {
            try {
                writePiece(index);
            } catch (...) {
                error = std::current_exception();
            }
        }
        lock.lock();
        if (error) writeError_ = error;
        ++written_;
        released_.notify_one();
    }
}

void OverlappedDigestWriter::writePiece(std::size_t index) {
    md5_.update(pieces_[index].data(), sizes_[index]);
    writeAll(fd_, pieces_[index].data(), sizes_[index]);
}

void OverlappedDigestWriter::rethrowWriteError() {
    std::lock_guard lock(mutex_);
    if (writeError_) std::rethrow_exception(writeError_);
}

}  // namespace arvenhold::update
