#include "update/unpack/Unpacker.h"

#include "platform/File.h"
#include "platform/SiblingTempFile.h"
#include "update/bzip2/DecodeError.h"
#include "update/bzip2/ParallelBzip2Decoder.h"
#include "update/unpack/OverlappedDigestWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace arvenhold::update {
namespace {

// Compressed input is read in large pieces so that reading costs next to
// nothing beside the decompression.
constexpr std::size_t inputBufferSize = 1 << 20;
// The decompressed bytes are digested and written in pieces of two requests:
// the many small files of a client fit in one piece and need no second
// thread, larger ones are digested and written while the next piece is
// decompressed.
constexpr std::size_t outputPieceSize = 2 * unpackRequestSize;
// Streams of this size and more are decoded on every core. A smaller one is
// most likely a single block, which the pool cannot split; it is decoded on
// the calling thread.
constexpr std::size_t parallelFrom = 256 << 10;

struct UnpackBuffers {
    std::vector<char> input = std::vector<char>(inputBufferSize);
    OverlappedDigestWriter::Pieces output = outputPieces();

    static OverlappedDigestWriter::Pieces outputPieces() {
        OverlappedDigestWriter::Pieces pieces;
        for (auto& piece : pieces) piece.resize(outputPieceSize);
        return pieces;
    }
};

UnpackBuffers& threadBuffers() {
    thread_local UnpackBuffers buffers;
    return buffers;
}

std::size_t readSome(int fd, char* buffer, std::size_t size) {
    const auto n = platform::readSome(fd, buffer, size);
    if (n < 0) throw std::system_error(errno, std::generic_category(), "cannot read the download");
    return static_cast<std::size_t>(n);
}

// Stops the unpack before a piece of `size` bytes is written when the run
// was cancelled, the piece would eat into the disk's reserve or pass the
// listed size; at the end, when the file is shorter than listed.
class PieceChecks {
public:
    PieceChecks(const UnpackChecks& checks, std::filesystem::path directory)
        : checks_(checks), directory_(std::move(directory)) {}

    void before(std::size_t size) {
        if (checks_.cancelled()) throw UnpackCancelled();
        if (checks_.availableBytes(directory_) < freeSpaceReserve + size)
            throw DiskSpaceLow("less than " + std::to_string(freeSpaceReserve >> 20) +
                               " MiB would stay free on the disk of " + directory_.string());
        written_ += size;
        if (checks_.unpackedBytes && written_ > *checks_.unpackedBytes)
            throw UnpackError("the stream unpacks to more than its listed " + std::to_string(*checks_.unpackedBytes) +
                              " bytes");
    }
    void atEnd() const {
        if (checks_.unpackedBytes && written_ != *checks_.unpackedBytes)
            throw UnpackError("the stream unpacks to " + std::to_string(written_) + " bytes, not its listed " +
                              std::to_string(*checks_.unpackedBytes));
    }

private:
    const UnpackChecks& checks_;
    std::filesystem::path directory_;
    std::uint64_t written_ = 0;
};

// Decodes the stream, whose first `prefix` bytes are in the input buffer
// (all of it when `ended`) and whose rest comes from `read`, into `out` and
// returns the digest of what was written. `threads` is the decoder's: one
// per core or the calling thread only. A stream that is cut off, damaged or
// followed by further bytes is an error.
Digest decompress(std::size_t prefix, bool ended, const StreamReader& read, int out, PieceChecks& checks,
                  const std::function<bool()>& cancelled, unsigned threads) {
    UnpackBuffers& buffers = threadBuffers();
    OverlappedDigestWriter writer(out, buffers.output);
    bzip2::ParallelBzip2Decoder decoder(
        [&](const char* data, std::size_t size) {
            while (size > 0) {
                const std::size_t part = std::min(size, outputPieceSize);
                checks.before(part);
                std::memcpy(writer.piece(), data, part);
                writer.handOver(part);
                data += part;
                size -= part;
            }
        },
        cancelled, threads);
    // The codec's failures become the unpack's; what the sink and `read`
    // throw passes unchanged.
    // Before it waits for bytes that are still to come (a download that
    // stalls), the decoder delivers the blocks it holds: the file follows
    // the download instead of the pool keeping them until more bytes come.
    const auto next = [&] {
        const std::size_t got = read(buffers.input.data(), buffers.input.size(), StreamWait::no);
        if (got != streamBytesPending) return got;
        decoder.settle();
        return read(buffers.input.data(), buffers.input.size(), StreamWait::forBytes);
    };
    try {
        decoder.push(buffers.input.data(), prefix);
        if (!ended)
            while (const std::size_t got = next()) decoder.push(buffers.input.data(), got);
        decoder.finish();
    } catch (const bzip2::DecodeError& error) {
        throw UnpackError(error.what());
    } catch (const bzip2::DecodeCancelled&) {
        throw UnpackCancelled();
    }
    return writer.finish();
}

// One stream at a time in the process is decoded on the pool. Other large
// streams unpacked meanwhile (a run unpacks several files at once) decode on
// their own threads: the cores are just as busy, and each such stream holds
// two blocks instead of a pool's.
std::atomic<bool> poolBusy{false};

class PoolTurn {
public:
    explicit PoolTurn(bool wanted) : taken_(wanted && !poolBusy.exchange(true)) {}
    ~PoolTurn() {
        if (taken_) poolBusy = false;
    }
    PoolTurn(const PoolTurn&) = delete;
    PoolTurn& operator=(const PoolTurn&) = delete;
    bool taken() const { return taken_; }

private:
    const bool taken_;
};

// Reads the stream's first bytes into the input buffer, up to parallelFrom
// or the end of the stream. Returns how many were read.
std::size_t readPrefix(const StreamReader& read) {
    std::vector<char>& buffer = threadBuffers().input;
    std::size_t filled = 0;
    while (filled < parallelFrom) {
        const std::size_t got = read(buffer.data() + filled, parallelFrom - filled, StreamWait::forBytes);
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

}  // namespace

platform::SiblingTempFile unpackToTemporary(const StreamReader& read, const std::filesystem::path& target,
                                            const Digest& expected, const UnpackChecks& checks) {
    platform::SiblingTempFile out(target, std::nullopt, checks.temporaryOwner);
    PieceChecks pieces(checks, target.parent_path());
    const std::size_t prefix = readPrefix(read);
    const bool ended = prefix < parallelFrom;
    const PoolTurn turn(!ended);
    const Digest written = decompress(prefix, ended, read, out.fd(), pieces, checks.cancelled,
                                      turn.taken() ? 0 : bzip2::ParallelBzip2Decoder::callingThreadOnly);
    pieces.atEnd();
    if (written != expected)
        throw UnpackError("unpacked " + target.filename().string() + " does not match its listed digest");
    if (checks.cancelled()) throw UnpackCancelled();
    return out;
}

platform::SiblingTempFile unpackToTemporary(const std::filesystem::path& compressed,
                                            const std::filesystem::path& target, const Digest& expected,
                                            const UnpackChecks& checks) {
    const auto in = platform::openFile(compressed, platform::FileAccess::readRefusingLinks);
    return unpackToTemporary(
        [fd = in.get()](char* buffer, std::size_t size, StreamWait) { return readSome(fd, buffer, size); }, target,
        expected, checks);
}

void unpackVerified(const std::filesystem::path& compressed, const std::filesystem::path& target,
                    const Digest& expected, const UnpackChecks& checks) {
    unpackToTemporary(compressed, target, expected, checks).commit();
}

}  // namespace arvenhold::update
