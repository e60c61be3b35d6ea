#pragma once

#include "platform/SiblingTempFile.h"

#include "platform/DiskFlush.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>

namespace arvenhold::update {

// Verified files waiting to replace their targets. The content of the whole
// batch is made durable in one flush before any of them is renamed, so a
// power cut never leaves an empty or partial file under a real name, at the
// cost of one flush per batch instead of one per file. A full batch may be
// installed on a thread of its own while the worker goes on. Worker thread
// only. Files still waiting when the batch is cleared or goes away are
// removed, their targets left as they were; a batch installing in the
// background is waited for first.
class InstallBatch {
public:
    using Flush = std::function<void(const std::vector<int>& fds)>;

    explicit InstallBatch(Flush flush = platform::flushToDisk) : flush_(std::move(flush)) {}
    ~InstallBatch();
    InstallBatch(const InstallBatch&) = delete;
    InstallBatch& operator=(const InstallBatch&) = delete;

    // Files held before install() is due; each holds an open descriptor.
    static constexpr std::size_t capacity = 128;
    // Bytes held before install() is due: a run that ends early (a kill, a
    // power cut) loses at most twice this much finished work (this batch and
    // the one installing in the background), whose streams are gone, besides
    // the last file.
    static constexpr std::uintmax_t capacityBytes = std::uintmax_t{32} << 20;

    // Takes a written, verified file.
    void add(platform::SiblingTempFile file);
    bool full() const { return files_.size() >= capacity || bytes_ >= capacityBytes; }

    // Flushes the batch, then renames each file over its target, after the
    // batch installing in the background. Returns how many files of both
    // could not be installed (their targets keep the old content). The batch
    // is empty afterwards.
    int install();
    // Installs the batch as install() does on a thread of its own at the
    // lowest priority, once the batch handed over before is installed, and
    // returns at once: the flush waits for the disk, the worker need not.
    // Returns how many files of that earlier batch could not be installed.
    // When no thread can be made, installs the batch here and counts its
    // failures too.
    int installInBackground();
    // Waits for the batch installing in the background, then removes the
    // files still waiting.
    void clear();

private:
    static int installFiles(std::vector<platform::SiblingTempFile> files, const Flush& flush);
    int waitForBackground();

    Flush flush_;
    std::vector<platform::SiblingTempFile> files_;
    std::uintmax_t bytes_ = 0;
    std::future<int> background_;
};

}  // namespace arvenhold::update
