// Verified unpack of small bzip2 streams. The model decompresses the same
// bytes in one call: the engine must install exactly what the model got
// when that is one clean stream, nothing follows it, it fits under the file
// size cap and its MD5 is the expected one; in every other case it must fail
// and leave the old target and nothing else. Files are capped at
// `outputCap` bytes by the process's file size limit, as a quota would do,
// so a stream that unpacks to more can never fill the disk.
#include "tests/fuzz/FuzzCheck.h"
#include "update/unpack/Unpacker.h"
#include "core/Md5.h"

#include <bzlib.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/resource.h>

namespace {
namespace fs = std::filesystem;
using arvenhold::update::Digest;

constexpr std::size_t outputCap = 1 << 20;
const std::string oldContent = "the old content of the target";

Digest md5Of(std::string_view bytes) {
    arvenhold::update::Md5 md5;
    md5.update(bytes.data(), bytes.size());
    return md5.finish();
}

// What one clean bzip2 stream in `stream` holds, or nothing when it is
// damaged, cut off, followed by more bytes or larger than the cap.
std::optional<std::string> modelUnpack(const std::string& stream) {
    std::string out(outputCap + 1, '\0');
    bz_stream bz{};
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return std::nullopt;
    bz.next_in = const_cast<char*>(stream.data());
    bz.avail_in = static_cast<unsigned>(stream.size());
    bz.next_out = out.data();
    bz.avail_out = static_cast<unsigned>(out.size());
    const int result = BZ2_bzDecompress(&bz);
    const bool clean = result == BZ_STREAM_END && bz.avail_in == 0 && bz.avail_out > 0;
    out.resize(out.size() - bz.avail_out);
    BZ2_bzDecompressEnd(&bz);
    if (!clean) return std::nullopt;
    return out;
}

std::string compressed(const std::string& payload) {
    unsigned size = static_cast<unsigned>(payload.size() + payload.size() / 100 + 600);
    std::string out(size, '\0');
    if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(payload.data()),
                                 static_cast<unsigned>(payload.size()), 1, 0, 0) != BZ_OK)
        std::abort();
    out.resize(size);
    return out;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

const fs::path& scratchFolder() {
    static const fs::path folder = [] {
        // Writes past the cap fail with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{outputCap, outputCap};
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) std::abort();
        std::string pattern = (fs::temp_directory_path() / "arvenhold-fuzz-unpack-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

// The stream to unpack. Flags in the first byte: 1 compresses the rest
// first (then 2 flips one byte, 4 cuts the end, 8 appends a byte), otherwise
// the rest is taken as it is.
std::string streamFor(std::uint8_t flags, std::string_view rest) {
    if ((flags & 1) == 0) return std::string(rest);
    std::string stream = compressed(std::string(rest));
    const std::size_t at = (rest.size() * 7 + flags) % stream.size();
    if (flags & 2) stream[at] = static_cast<char>(stream[at] ^ (flags | 1));
    if (flags & 4) stream.resize(at);
    if (flags & 8) stream += static_cast<char>(flags);
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 8192) return 0;
    const fs::path& folder = scratchFolder();
    const std::uint8_t flags = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string stream = streamFor(flags, rest);
    const std::optional<std::string> model = modelUnpack(stream);
    // Flag 16 expects the digest of the stream's true content, otherwise of
    // the fuzz bytes themselves; both are checked against the model.
    const Digest expected = (flags & 16) && model ? md5Of(*model) : md5Of(rest);

    const fs::path target = folder / "target.bin";
    const fs::path download = folder / "target.bin.zip";
    writeFile(target, oldContent);
    writeFile(download, stream);
    bool installed = true;
    try {
        arvenhold::update::unpackVerified(download, target, expected);
    } catch (const arvenhold::update::UnpackError&) {
        installed = false;
    } catch (const std::system_error&) {
        installed = false;
    }

    const bool shouldInstall = model && md5Of(*model) == expected;
    FUZZ_CHECK(installed == shouldInstall);
    const std::string now = contentOf(target);
    FUZZ_CHECK(now.size() <= outputCap);
    if (installed)
        FUZZ_CHECK(now == *model && md5Of(now) == expected);
    else
        FUZZ_CHECK(now == oldContent);
    FUZZ_CHECK(contentOf(download) == stream);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    FUZZ_CHECK(files == 2);
    fs::remove(target);
    fs::remove(download);
    return 0;
}
