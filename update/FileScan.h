#pragma once

#include "core/PatchEntry.h"
#include "core/TextList.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace arvenhold::update {

struct ScanHooks {
    // Polled before each entry and before each piece of a digest; once true,
    // the entry under way and the remaining ones are passed over without a
    // verdict and without a progress step.
    std::function<bool()> stopRequested;
    // Called once for every entry examined.
    std::function<void()> stepProgress;
};

// Walks the entries in order and collects those whose file is missing below
// `clientDir`, or whose digest text differs from the listed one (compared as
// text, exactly). A quick check leaves existing settings files (any path
// containing "Option.ini", "chatfilter.ini" or "User.ini") alone. An entry
// with an empty path names no file and is never collected. An entry whose
// path does not stay inside the client directory is collected without
// touching the disk. A listed file that exists but cannot be read throws
// std::system_error.
std::vector<core::PatchEntry> scanEntries(const core::TextList& entries, const std::filesystem::path& clientDir,
                                          bool quickCheck, const ScanHooks& hooks);

}  // namespace arvenhold::update
