#include "tools/publish/Bzip2File.h"

#include "platform/FileDescriptor.h"
#include "update/bzip2/Bzip2Format.h"
#include "update/bzip2/StreamJoiner.h"
#include "core/ContentChunker.h"
#include "core/Sha256.h"
#include "tools/publish/WorkPool.h"

#include <bzlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <cerrno>
#include <span>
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
    // A signal may interrupt the read before any byte arrives, so it is tried again. A result of 0
    // means the end of the file, and a short count is normal.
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
        // One write may take fewer bytes than offered, so the rest is offered again.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// A libbz2 compressor that is always ended, also when an error leaves early.
class Compressor {
public:
    // If this throws, the destructor does not run, so BZ2_bzCompressEnd is called just for a
    // compressor that started.
    Compressor() {
        if (BZ2_bzCompressInit(&stream_, largestBlockSize, 0, 0) != BZ_OK)
            throw std::runtime_error("bzip2: cannot start");
    }
    ~Compressor() { BZ2_bzCompressEnd(&stream_); }
    // A copy would end the same libbz2 state twice.
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Feeds `size` bytes (or finishes the stream) and hands every produced byte to `sink`.
    template <typename Sink>
    void feed(char* data, std::size_t size, bool finish, std::vector<char>& out, Sink&& sink) {
        stream_.next_in = data;
        stream_.avail_in = static_cast<unsigned>(size);
        const int action = finish ? BZ_FINISH : BZ_RUN;
        // `out` is reused on every pass, so `sink` must be done with the bytes when it returns. A
        // run ends once the input is used up, though libbz2 may still hold data back; finishing
        // goes on until it reports the end of the stream. Without `finish`, `size` must be above
        // 0, as libbz2 can report a run without progress as an error.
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
    // A short read must not look like the end of the file, nor move the borders between pieces,
    // because the caller relies on both.
    std::size_t total = 0;
    while (total < size) {
        const std::size_t n = readSome(fd, buffer + total, size - total, path);
        if (n == 0) break;
        total += n;
    }
    return total;
}

static_assert(core::chunkerParameters.maximum <= bzip2::singleBlockInput,
              "a chunk must compress into exactly one block");
static_assert(core::streamHeaderBits == bzip2::headerBits &&
              core::streamTrailerBits == bzip2::magicBits + bzip2::crcBits &&
              core::maximumBlockBits == bzip2::maxBlockBits(9));

struct CompressedChunk {
    bzip2::CompressedBlock block;
    core::ChunkHash hash;
};

// Bytes of the file read into memory and cut: chunks end at `ends`; the
// bytes from the last end on belong to a chunk not yet cut.
struct Window {
    std::vector<std::uint8_t> bytes;
    std::size_t filled = 0;
    std::size_t read = 0;  // of those, read from the file (the others were carried over)
    std::vector<std::size_t> ends;
    bool ended = false;  // the file ends with this window

    std::size_t complete() const { return ends.empty() ? 0 : ends.back(); }
};

// Puts `carried` (bytes the chunker has already seen) at the front of
// `window`, reads behind them until the window is full or the file ends,
// and cuts what was read.
void fill(Window& window, std::span<const std::uint8_t> carried, core::ContentChunker& chunker, int input,
          const fs::path& source) {
    std::copy(carried.begin(), carried.end(), window.bytes.begin());
    const std::size_t room = window.bytes.size() - carried.size();
    window.read = readFull(input, reinterpret_cast<char*>(window.bytes.data()) + carried.size(), room, source);
    window.ended = window.read < room;
    window.filled = carried.size() + window.read;
    window.ends.clear();
    for (std::size_t scanned = carried.size(); scanned < window.filled;) {
        const auto step = chunker.feed({window.bytes.data() + scanned, window.filled - scanned});
        scanned += step.consumed;
        if (step.cut) window.ends.push_back(scanned);
    }
    if (window.ended && chunker.pending() > 0) {
        window.ends.push_back(window.filled);
        chunker.reset();
    }
}

// Compresses the complete chunks of one window in parallel, each into one
// block, while one more job digests them, hashes the stream bytes written
// for the window before and reads and cuts the next window; the blocks are
// appended in order. The window holds a few chunks per thread, so memory
// stays at two windows.
CompressedFile compressInChunks(int input, const fs::path& source, int output, const fs::path& target, unsigned threads,
                                const ReadProgress& onRead) {
    const std::size_t chunksPerWindow = 8 * static_cast<std::size_t>(std::max(threads, 1u));
    const std::size_t windowBytes = chunksPerWindow * core::chunkerParameters.average + core::chunkerParameters.maximum;
    Window current;
    Window next;
    current.bytes.resize(windowBytes);
    next.bytes.resize(windowBytes);
    core::ContentChunker chunker;
    update::Md5 md5;
    core::Sha256 fileSha256;
    core::Sha256 streamSha256;
    bzip2::StreamJoiner joiner;
    core::ChunkIndex index;
    std::uintmax_t written = 0;
    std::string unhashed;  // stream bytes written, not yet hashed
    auto writeJoined = [&] {
        unhashed = joiner.takeBytes();
        writeAll(output, unhashed.data(), unhashed.size(), target);
        written += unhashed.size();
    };
    fill(current, {}, chunker, input, source);
    for (;;) {
        const std::size_t complete = current.complete();
        std::vector<CompressedChunk> chunks(current.ends.size());
        // The longest chunks first, so that the threads finish the window at
        // about the same time; the digest job before them.
        std::vector<std::size_t> order(chunks.size());
        std::iota(order.begin(), order.end(), 0);
        auto lengthOf = [&](std::size_t i) { return current.ends[i] - (i == 0 ? 0 : current.ends[i - 1]); };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return lengthOf(a) > lengthOf(b); });
        runInParallel(chunks.size() + 1, threads, [&](std::size_t job) {
            if (job == 0) {
                md5.update(current.bytes.data(), complete);
                fileSha256.update({reinterpret_cast<const char*>(current.bytes.data()), complete});
                streamSha256.update(unhashed);
                if (!current.ended) {
                    fill(next, {current.bytes.data() + complete, current.filled - complete}, chunker, input, source);
                }
                return;
            }
            const std::size_t i = order[job - 1];
            const std::size_t begin = i == 0 ? 0 : current.ends[i - 1];
            const std::span<const std::uint8_t> bytes(current.bytes.data() + begin, current.ends[i] - begin);
            chunks[i].block = bzip2::compressBlock(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            chunks[i].hash = core::chunkHashOf(bytes);
        });
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            joiner.add(chunks[i].block);
            const std::size_t begin = i == 0 ? 0 : current.ends[i - 1];
            index.chunks.push_back({static_cast<std::uint32_t>(current.ends[i] - begin),
                                    static_cast<std::uint32_t>(chunks[i].block.bitCount), chunks[i].hash});
        }
        writeJoined();
        index.fileBytes += complete;
        if (onRead) onRead(current.read);
        if (current.ended) break;
        std::swap(current, next);
    }
    streamSha256.update(unhashed);
    joiner.finish();
    writeJoined();
    streamSha256.update(unhashed);
    CompressedFile result{md5.finish(), written, std::nullopt};
    // A file that shrank to nothing while it was read has no chunks to index.
    if (!index.chunks.empty()) {
        index.fileMd5 = result.digest;
        index.fileSha256 = fileSha256.finish();
        index.streamBytes = written;
        index.streamSha256 = streamSha256.finish();
        result.index = std::move(index);
    }
    return result;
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
    return {md5.finish(), written, std::nullopt};
}

}  // namespace

CompressedFile compressFileToBzip2(const fs::path& source, const fs::path& target, unsigned threads,
                                   const ReadProgress& onRead) {
    const auto input = platform::FileDescriptor::open(source, O_RDONLY);
    ::posix_fadvise(input.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto output = platform::FileDescriptor::open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fs::file_size(source) >= core::contentCutFrom) {
        return compressInChunks(input.get(), source, output.get(), target, threads, onRead);
    }
    return compressWhole(input.get(), source, output.get(), target, onRead);
}

}  // namespace arvenhold::publish
