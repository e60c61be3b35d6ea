#include "tools/publish/Bzip2File.h"

#include "platform/FileDescriptor.h"
#include "update/bzip2/StreamJoiner.h"
#include "tools/publish/WorkPool.h"

#include <bzlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t chunkSize = 1 << 20;
constexpr int largestBlockSize = 9;  // 900k blocks, as `bzip2` uses by default

std::size_t readSome(int fd, char* buffer, std::size_t size, const fs::path& path) {
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot read " + path.string());
    }
}

void writeAll(int fd, const char* data, std::size_t size, const fs::path& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// A libbz2 compressor that is always ended, also when an error leaves early.
class Compressor {
public:
    Compressor() {
        if (BZ2_bzCompressInit(&stream_, largestBlockSize, 0, 0) != BZ_OK)
            throw std::runtime_error("bzip2: cannot start");
    }
    ~Compressor() { BZ2_bzCompressEnd(&stream_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Feeds `size` bytes (or finishes the stream) and hands every produced byte to `sink`.
    template <typename Sink>
    void feed(char* data, std::size_t size, bool finish, std::vector<char>& out, Sink&& sink) {
        stream_.next_in = data;
        stream_.avail_in = static_cast<unsigned>(size);
        const int action = finish ? BZ_FINISH : BZ_RUN;
        for (;;) {
            stream_.next_out = out.data();
            stream_.avail_out = static_cast<unsigned>(out.size());
            const int result = BZ2_bzCompress(&stream_, action);
            if (result < 0) throw std::runtime_error("bzip2: compression failed (" + std::to_string(result) + ")");
            sink(out.data(), out.size() - stream_.avail_out);
            if (finish ? result == BZ_STREAM_END : stream_.avail_in == 0) return;
        }
    }

private:
    bz_stream stream_{};
};

// Reads until the buffer is full or the file ends.
std::size_t readFull(int fd, char* buffer, std::size_t size, const fs::path& path) {
    std::size_t total = 0;
    while (total < size) {
        const std::size_t n = readSome(fd, buffer + total, size - total, path);
        if (n == 0) break;
        total += n;
    }
    return total;
}

// Reads a window of whole pieces at a time, compresses its pieces in
// parallel and appends their blocks in order.
CompressedFile compressInPieces(int input, const fs::path& source, int output, const fs::path& target, unsigned threads,
                                const ReadProgress& onRead) {
    const std::size_t piecesPerWindow = 4 * static_cast<std::size_t>(std::max(threads, 1u));
    std::vector<char> window(piecesPerWindow * bzip2::singleBlockInput);
    update::Md5 md5;
    bzip2::StreamJoiner joiner;
    std::uintmax_t written = 0;
    auto writeJoined = [&] {
        const std::string bytes = joiner.takeBytes();
        writeAll(output, bytes.data(), bytes.size(), target);
        written += bytes.size();
    };
    for (;;) {
        const std::size_t n = readFull(input, window.data(), window.size(), source);
        if (n == 0) break;
        md5.update(window.data(), n);
        std::vector<bzip2::CompressedBlock> blocks((n + bzip2::singleBlockInput - 1) / bzip2::singleBlockInput);
        runInParallel(blocks.size(), threads, [&](std::size_t i) {
            const std::size_t offset = i * bzip2::singleBlockInput;
            blocks[i] = bzip2::compressBlock(window.data() + offset, std::min(bzip2::singleBlockInput, n - offset));
        });
        for (const auto& block : blocks) joiner.add(block);
        writeJoined();
        if (onRead) onRead(n);
        if (n < window.size()) break;
    }
    joiner.finish();
    writeJoined();
    return {md5.finish(), written};
}

// Streams the file through one libbz2 compressor.
CompressedFile compressWhole(int input, const fs::path& source, int output, const fs::path& target,
                             const ReadProgress& onRead) {
    std::vector<char> in(chunkSize);
    std::vector<char> out(chunkSize);
    update::Md5 md5;
    Compressor compressor;
    std::uintmax_t written = 0;
    auto sink = [&](const char* data, std::size_t size) {
        writeAll(output, data, size, target);
        written += size;
    };
    for (;;) {
        const std::size_t n = readSome(input, in.data(), in.size(), source);
        if (n == 0) break;
        md5.update(in.data(), n);
        compressor.feed(in.data(), n, false, out, sink);
        if (onRead) onRead(n);
    }
    compressor.feed(in.data(), 0, true, out, sink);
    return {md5.finish(), written};
}

}  // namespace

CompressedFile compressFileToBzip2(const fs::path& source, const fs::path& target, unsigned threads,
                                   const ReadProgress& onRead) {
    const auto input = platform::FileDescriptor::open(source, O_RDONLY);
    ::posix_fadvise(input.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto output = platform::FileDescriptor::open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fs::file_size(source) >= pieceWiseFrom) {
        return compressInPieces(input.get(), source, output.get(), target, threads, onRead);
    }
    return compressWhole(input.get(), source, output.get(), target, onRead);
}

}  // namespace arvenhold::publish
