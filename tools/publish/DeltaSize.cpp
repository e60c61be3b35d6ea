/*
 * Obtains the chunk list of an already published stream, taking the cheap route before the costly
 * one. The index is tried first, and a missing, unreadable or refused index leads to unpacking the
 * stream and cutting its output again. Both routes log a failure and return nothing instead of
 * throwing it on.
 */
#include "tools/publish/DeltaSize.h"

#include "platform/Log.h"
#include "tools/common/CaughtFailure.h"
#include "tools/publish/FileHelpers.h"
#include "update/bzip2/DecodeError.h"
#include "update/bzip2/ParallelBzip2Decoder.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <variant>
#include <vector>

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

std::optional<std::vector<core::HeldChunk>> chunksOfIndex(const fs::path& index) {
    std::error_code error;
    // A missing index goes unlogged, unlike an unreadable or refused one.
    if (!fs::is_regular_file(index, error)) return std::nullopt;
    std::string bytes;
    try {
        bytes = readWholeFile(index);
    } catch (const std::exception&) {
        tools::logCaughtFailure("read chunk index", index.string());
        return std::nullopt;
    }
    const auto parsed = core::parseChunkIndex(bytes);
    if (const auto* refused = std::get_if<core::ChunkIndexRefusal>(&parsed)) {
        platform::logFailure({"read chunk index", index.string(), {}, 0, 0, refused->reason});
        return std::nullopt;
    }
    return core::heldChunksOf(std::get<core::ChunkIndex>(parsed));
}

std::optional<std::vector<core::HeldChunk>> chunksOfStream(const fs::path& stream) {
    std::vector<core::HeldChunk> held;
    core::ContentChunker chunker;
    core::Sha256 hash;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // With chunks of 300000 and 200000 bytes this records offsets 0 and 300000. The hash starts
    // anew because a finished one cannot take the next chunk.
    auto endChunk = [&] {
        held.push_back({offset, static_cast<std::uint32_t>(length), core::chunkHashOf(hash.finish())});
        hash = core::Sha256();
        offset += length;
        length = 0;
    };
    // Declared after the state its callback changes, so it is destroyed first on every way out.
    bzip2::ParallelBzip2Decoder decoder(
        [&](const char* data, std::size_t size) {
            std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(data), size);
            // Output pieces and chunks do not line up: a 1000-byte piece cut at 400 ends one chunk
            // and leaves 600 bytes in `length` and `hash` for the next call.
            while (!rest.empty()) {
                const auto step = chunker.feed(rest);
                hash.update({reinterpret_cast<const char*>(rest.data()), step.consumed});
                length += step.consumed;
                rest = rest.subspan(step.consumed);
                if (step.cut) endChunk();
            }
        },
        [] { return false; });
    std::ifstream in(stream, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    try {
        while (in) {
            // The last read usually comes up short and sets the fail state, so gcount() tells how
            // much to push before the loop ends.
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            decoder.push(buffer.data(), static_cast<std::size_t>(in.gcount()));
        }
        if (in.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + stream.string());
        decoder.finish();
    } catch (const std::exception&) {
        tools::logCaughtFailure("unpack the previous stream", stream.string());
        return std::nullopt;
    }
    // The end of the data is no cut, so the remainder becomes the last chunk. Empty output gives
    // an empty list, not nothing.
    if (length > 0) endChunk();
    return held;
}

}  // namespace

std::optional<std::vector<core::HeldChunk>> previousChunks(const fs::path& stream, const fs::path& index) {
    if (auto held = chunksOfIndex(index)) return held;
    return chunksOfStream(stream);
}

}  // namespace arvenhold::publish
