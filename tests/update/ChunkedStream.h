/*
 * Builds in memory what a delta test publishes: the content is cut into chunks, each is compressed
 * on its own and appended to one stream, and the index gathers their lengths and hashes, then the
 * sizes and digests of file and stream.
 */
#pragma once

#include "core/ChunkIndex.h"
#include "core/ContentChunker.h"
#include "core/Md5.h"
#include "core/Sha256.h"
#include "update/bzip2/StreamJoiner.h"

#include <span>
#include <string>

namespace arvenhold::testing {

// A file published as a delta-capable stream: one bzip2 block per chunk of
// the shared chunker, joined into one stream, and its chunk index.
struct ChunkedStream {
    std::string stream;
    core::ChunkIndex index;
    std::string indexBytes;
};

inline core::Sha256Digest sha256Of(std::string_view bytes) {
    core::Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

inline ChunkedStream chunkedStream(const std::string& content) {
    ChunkedStream out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    bzip2::StreamJoiner joiner;
    std::size_t at = 0;
    for (const std::uint32_t length : core::chunkLengths(std::span(bytes, content.size()))) {
        const bzip2::CompressedBlock block = bzip2::compressBlock(content.data() + at, length);
        joiner.add(block);
        // The compressed length is counted in bits, as a bzip2 block need not end on a byte
        // boundary and neighbours in the joined stream can share a byte.
        out.index.chunks.push_back(
            {length, static_cast<std::uint32_t>(block.bitCount), core::chunkHashOf(std::span(bytes + at, length))});
        at += length;
    }
    joiner.finish();
    out.stream = joiner.takeBytes();
    out.index.fileBytes = content.size();
    update::Md5 md5;
    md5.update(content.data(), content.size());
    out.index.fileMd5 = md5.finish();
    out.index.fileSha256 = sha256Of(content);
    out.index.streamBytes = out.stream.size();
    out.index.streamSha256 = sha256Of(out.stream);
    // This comes last because it writes out the index as filled so far; a test that alters a field
    // later must call writeChunkIndex again.
    out.indexBytes = core::writeChunkIndex(out.index);
    return out;
}

}  // namespace arvenhold::testing
