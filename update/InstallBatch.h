#pragma once

#include "platform/SiblingTempFile.h"

#include "platform/DiskFlush.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace arvenhold::update {

// Verified files waiting to replace their targets. The content of the whole
// batch is made durable in one flush before any of them is renamed, so a
// power cut never leaves an empty or partial file under a real name, at the
// cost of one flush per batch instead of one per file. Worker thread only.
// Files still waiting when the batch goes away are removed, their targets
// left as they were.
class InstallBatch {
public:
    using Flush = std::function<void(const std::vector<int>& fds)>;

    explicit InstallBatch(Flush flush = platform::flushToDisk) : flush_(std::move(flush)) {}

    // Files held before install() is due; each holds an open descriptor.
    static constexpr std::size_t capacity = 128;
    // Bytes held before install() is due: a run that ends early (a kill, a
    // power cut) loses at most this much finished work, whose streams are
    // gone, besides the last file.
    static constexpr std::uintmax_t capacityBytes = std::uintmax_t{32} << 20;

    // Takes a written, verified file.
    void add(platform::SiblingTempFile file);
    bool full() const { return files_.size() >= capacity || bytes_ >= capacityBytes; }

    // Flushes the batch, then renames each file over its target. Returns how
    // many could not be installed (their targets keep the old content). The
    // batch is empty afterwards.
    int install();

private:
    Flush flush_;
    std::vector<platform::SiblingTempFile> files_;
    std::uintmax_t bytes_ = 0;
};

}  // namespace arvenhold::update
