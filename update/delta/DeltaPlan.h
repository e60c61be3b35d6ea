#pragma once

#include "core/ChunkIndex.h"
#include "core/DeltaRanges.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace arvenhold::update {

// One chunk of the file on the disk, cut by the publisher's rule.
using LocalChunk = core::HeldChunk;
using core::DeltaPlan;
using core::FetchRange;
using core::planDelta;
using core::rangeOfChunk;

// Reads `file` once, front to back, cutting it with core::ContentChunker and
// hashing each chunk (core::chunkHashOf) on a few threads; memory stays at
// one read buffer and the few chunks waiting for their hash. Worker thread.
// Throws std::system_error when the file cannot be read, and
// UnpackCancelled once `cancelled` says so.
std::vector<LocalChunk> chunkLocalFile(const std::filesystem::path& file, const std::function<bool()>& cancelled);

}  // namespace arvenhold::update
