#pragma once

#include "core/ChunkIndex.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

namespace arvenhold::publish {

// A chunk as a launcher recognises it in its old copy of a file: its hash
// and its length.
using HeldChunk = std::pair<core::ChunkHash, std::uint32_t>;

// The chunks of the file that the published stream `stream` unpacks to:
// from its index `index` when that is there and reads, else by unpacking the
// stream and cutting it as a launcher cuts its old copy. Nothing when the
// stream cannot be read as one bzip2 stream (the cause is logged). Main
// thread of the tool or a build worker.
std::optional<std::set<HeldChunk>> previousChunks(const std::filesystem::path& stream,
                                                  const std::filesystem::path& index);

// The bytes a launcher holding the chunks `held` fetches for the file that
// `next` indexes: the index itself (`indexBytes`) and the stream bytes
// around every block it lacks, counted once where neighbouring ranges
// share a byte. Any thread.
std::uint64_t deltaFetchBytes(const core::ChunkIndex& next, const std::set<HeldChunk>& held, std::uint64_t indexBytes);

}  // namespace arvenhold::publish
