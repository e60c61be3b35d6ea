#include "update/Unpacker.h"

#include "platform/File.h"
#include "platform/SiblingTempFile.h"
#include "update/OverlappedDigestWriter.h"

#include <bzlib.h>

#include <algorithm>
#include <cerrno>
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

class BzDecompressor {
public:
    BzDecompressor() {
        if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw UnpackError("cannot start the decompressor");
    }
    ~BzDecompressor() { BZ2_bzDecompressEnd(&stream_); }
    BzDecompressor(const BzDecompressor&) = delete;
    BzDecompressor& operator=(const BzDecompressor&) = delete;

    bz_stream& stream() { return stream_; }

private:
    bz_stream stream_{};
};

std::size_t readSome(int fd, char* buffer, std::size_t size) {
    const auto n = platform::readSome(fd, buffer, size);
    if (n < 0) throw std::system_error(errno, std::generic_category(), "cannot read the download");
    return static_cast<std::size_t>(n);
}

// Decompresses `in` into `out` up to the end of the stream and returns the
// digest of what was written. A stream that is cut off, damaged or followed
// by further bytes is an error.
Digest decompressStream(int in, int out) {
    UnpackBuffers& buffers = threadBuffers();
    BzDecompressor decompressor;
    bz_stream& stream = decompressor.stream();
    OverlappedDigestWriter writer(out, buffers.output);
    char* piece = writer.piece();
    std::size_t filled = 0;
    bool inputEnded = false;
    for (;;) {
        if (stream.avail_in == 0 && !inputEnded) {
            const std::size_t got = readSome(in, buffers.input.data(), buffers.input.size());
            inputEnded = got == 0;
            stream.next_in = buffers.input.data();
            stream.avail_in = static_cast<unsigned>(got);
        }
        const std::size_t request = std::min(unpackRequestSize, outputPieceSize - filled);
        stream.next_out = piece + filled;
        stream.avail_out = static_cast<unsigned>(request);
        const int result = BZ2_bzDecompress(&stream);
        if (result != BZ_OK && result != BZ_STREAM_END)
            throw UnpackError("damaged compressed stream (bzip2 error " + std::to_string(result) + ")");
        const std::size_t produced = request - stream.avail_out;
        filled += produced;
        if (filled == outputPieceSize) {
            writer.handOver(filled);
            piece = writer.piece();
            filled = 0;
        }
        if (result == BZ_STREAM_END) break;
        if (produced == 0 && stream.avail_in == 0 && inputEnded) throw UnpackError("compressed stream cut off");
    }
    char extra;
    if (stream.avail_in != 0 || readSome(in, &extra, 1) != 0)
        throw UnpackError("bytes follow the end of the compressed stream");
    if (filled > 0) writer.handOver(filled);
    return writer.finish();
}

}  // namespace

void unpackVerified(const std::filesystem::path& compressed, const std::filesystem::path& target,
                    const Digest& expected) {
    const auto in = platform::openFile(compressed, platform::FileAccess::readRefusingLinks);
    platform::SiblingTempFile out(target);
    if (decompressStream(in.get(), out.fd()) != expected)
        throw UnpackError("unpacked " + target.filename().string() + " does not match its listed digest");
    out.commit();
}

}  // namespace arvenhold::update
