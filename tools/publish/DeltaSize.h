#pragma once

#include "core/ChunkIndex.h"
#include "core/DeltaRanges.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace arvenhold::publish {

// The chunks of the file that the published stream `stream` unpacks to:
// from its index `index` when that is there and reads, else by unpacking the
// stream and cutting it as a launcher cuts its old copy. Nothing when the
// stream cannot be read as one bzip2 stream (the cause is logged). Main
// thread of the tool or a build worker.
std::optional<std::vector<core::HeldChunk>> previousChunks(const std::filesystem::path& stream,
                                                           const std::filesystem::path& index);

}  // namespace arvenhold::publish
