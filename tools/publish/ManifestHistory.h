#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReleaseManifest.h"

namespace arvenhold::publish {

// The manifests OUT_DIR has served, kept in
// OUT_DIR/.arvenhold-publish/manifests/<Sequence>.manifest, so that `prune`
// knows which by-hash copies a launcher may still be fetching. Main thread
// of the tool; failures throw std::runtime_error or a filesystem error
// naming the file.

inline constexpr std::int64_t defaultPruneSeconds = 7 * 24 * 3600;

// Keeps a copy of the manifest just signed, unless the newest copy lists the
// same files and launcher (a refresh changes only times and Sequence).
void keepInHistory(const std::filesystem::path& outDir, const core::ReleaseManifest& manifest, std::string_view text);

struct PruneReport {
    std::vector<std::string> removed;  // by-hash paths below OUT_DIR, ascending
    std::uintmax_t removedBytes = 0;
    std::size_t kept = 0;  // by-hash copies still listed
    std::size_t manifestsConsidered = 0;
};

// Removes every by-hash copy that no manifest served within the last
// `keepSeconds` before `now` lists: the current manifest, and each kept one
// whose successor was signed inside that time. Copies of manifests that no
// longer count go too. With `dryRun` nothing is removed and the report says
// what would be. Throws when OUT_DIR holds no manifest.
PruneReport pruneByHash(const std::filesystem::path& outDir, std::int64_t now, std::int64_t keepSeconds, bool dryRun);

}  // namespace arvenhold::publish
