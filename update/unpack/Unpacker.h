#pragma once

#include "platform/SiblingTempFile.h"
#include "update/unpack/UnpackError.h"
#include "core/Md5.h"

#include "platform/FreeSpace.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace arvenhold::update {

// The unit of the unpack's output: it writes and digests pieces of two.
inline constexpr std::size_t unpackRequestSize = 65536;

// What an unpack consults before each piece it writes.
struct UnpackChecks {
    // True once the run is cancelled.
    std::function<bool()> cancelled = [] { return false; };
    // Bytes still free on the disk that holds the given directory.
    std::function<std::uint64_t(const std::filesystem::path&)> availableBytes = platform::availableDiskBytes;
    // The size the unpacked file must have, when known (a signed release
    // lists it): a piece that would write past it, or an end short of it,
    // fails the unpack with UnpackError, so the disk holds at most this
    // many bytes of a stream that unpacks to more.
    std::optional<std::uint64_t> unpackedBytes{};
    // What the new file's temporary name carries as its owner
    // (platform/SiblingTempFile.h): the lock identity of the run's client
    // folder, so that only that folder's sweep removes a leftover of it.
    std::string temporaryOwner{};
};

// Whether a StreamReader waits for bytes that are still to come.
enum class StreamWait {
    forBytes,  // waits for them
    no,        // returns streamBytesPending at once when none is there yet
};
inline constexpr std::size_t streamBytesPending = ~std::size_t{0};

// Reads the next bytes of a compressed stream into `buffer`, at most `size`;
// returns how many, 0 at the end of the stream, and streamBytesPending when
// `wait` is StreamWait::no and the next bytes are still to come (a reader of
// a complete file never returns it). Throws what ends the reading.
using StreamReader = std::function<std::size_t(char* buffer, std::size_t size, StreamWait wait)>;

// Decompresses the single bzip2 stream in `compressed` into a new file beside
// `target`, digesting the bytes as they are written. Only when the stream
// ended cleanly, nothing follows it and the digest equals `expected` is the
// new file renamed over `target`. Otherwise the target keeps its old content
// (or stays missing), the new file is removed and UnpackError or
// std::system_error is thrown. `compressed` itself is left alone. A stream
// of 256 KiB or more is decoded block by block on every core, unless
// another unpack of the process has the cores' pool; a smaller one, or that
// one, on the calling thread. Any thread, one unpack at a time on each.
// Before each piece of at most 128 KiB the unpack ends with UnpackCancelled
// once `checks.cancelled` says so (also after the last piece: a cancelled
// file is never installed), and with DiskSpaceLow when writing the piece
// would leave less than `freeSpaceReserve` free on the target's disk, and
// with UnpackError when it would pass `checks.unpackedBytes`.
void unpackVerified(const std::filesystem::path& compressed, const std::filesystem::path& target,
                    const Digest& expected, const UnpackChecks& checks = {});

// The same up to the rename: returns the verified new file, written but not
// yet flushed or installed, for an InstallBatch.
platform::SiblingTempFile unpackToTemporary(const std::filesystem::path& compressed,
                                            const std::filesystem::path& target, const Digest& expected,
                                            const UnpackChecks& checks = {});

// The same with the stream's bytes from `read`, decoded as they come: a
// stream that is still arriving is unpacked while it arrives, and before
// the unpack waits for further bytes it writes all that the bytes read so
// far decode to. What `read` throws ends the unpack and is rethrown.
platform::SiblingTempFile unpackToTemporary(const StreamReader& read, const std::filesystem::path& target,
                                            const Digest& expected, const UnpackChecks& checks = {});

}  // namespace arvenhold::update
