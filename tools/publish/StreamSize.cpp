/*
 * Measures a bzip2 file by decompressing it through two fixed 1 MiB buffers, adding up what each
 * call yields and discarding the bytes. The loop refills the input only when it is used up and
 * ends at the end-of-stream mark; what is left after that decides whether the file is accepted.
 */
#include "tools/publish/StreamSize.h"

#include "update/bzip2/BzDecompressor.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace arvenhold::publish {

std::uint64_t unpackedSizeOf(const std::filesystem::path& stream) {
    std::ifstream in(stream, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + stream.string());
    bzip2::BzDecompressor decompressor;
    bz_stream& bz = decompressor.stream();
    std::vector<char> input(1 << 20);
    std::vector<char> output(1 << 20);
    std::uint64_t unpacked = 0;
    int result = BZ_OK;
    while (result != BZ_STREAM_END) {
        if (bz.avail_in == 0) {
            in.read(input.data(), static_cast<std::streamsize>(input.size()));
            if (in.bad()) throw std::runtime_error("cannot read " + stream.string());
            bz.next_in = input.data();
            bz.avail_in = static_cast<unsigned>(in.gcount());
        }
        // Noted before the call, which changes avail_in.
        const bool noInput = bz.avail_in == 0;
        bz.next_out = output.data();
        bz.avail_out = static_cast<unsigned>(output.size());
        result = BZ2_bzDecompress(&bz);
        if (result != BZ_OK && result != BZ_STREAM_END)
            throw std::runtime_error(stream.string() + " is not a clean bzip2 stream (bzip2 error " +
                                     std::to_string(result) + ")");
        const std::size_t produced = output.size() - bz.avail_out;
        unpacked += produced;
        // The decompressor may still hold output when the input has run out, so only a call with
        // neither input nor output proves a cut-off file. Without this test such a file, or an
        // empty one, would loop forever.
        if (result == BZ_OK && noInput && produced == 0)
            throw std::runtime_error(stream.string() + " ends inside its bzip2 stream");
    }
    // Extra bytes may sit in the buffer or still be unread in the file.
    char extra;
    if (bz.avail_in != 0 || in.read(&extra, 1).gcount() != 0)
        throw std::runtime_error("bytes follow the bzip2 stream in " + stream.string());
    return unpacked;
}

}  // namespace arvenhold::publish
