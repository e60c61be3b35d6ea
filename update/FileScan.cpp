#include "update/FileScan.h"

#include "core/ClientPath.h"
#include "core/LineSeparetor.h"
#include "update/ParallelScan.h"
#include "update/md5.h"

#include <array>
#include <string_view>

namespace arvenhold::update {
namespace {

bool isSettingsFile(const std::string& relative) {
    static constexpr std::array<std::string_view, 3> names = {"Option.ini", "chatfilter.ini", "User.ini"};
    for (auto name : names)
        if (relative.find(name) != std::string::npos) return true;
    return false;
}

bool isOutdated(const UpdateEntry& entry, const std::filesystem::path& clientDir, bool quickCheck) {
    const auto local = core::localPathFor(clientDir, entry.path);
    if (!local) return true;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*local, error)) return true;
    if (quickCheck && isSettingsFile(entry.path)) return false;
    return digestText(fileDigest(*local)) != entry.digest;
}

}  // namespace

// The files are digested on every core; the results are taken, stepped and
// collected in list order.
std::vector<UpdateEntry> scanEntries(const core::TextList& entries, const std::filesystem::path& clientDir,
                                     bool quickCheck, const ScanHooks& hooks) {
    std::vector<UpdateEntry> listed;
    listed.reserve(entries.size());
    for (const auto& line : entries) {
        auto [path, digest] = core::splitLine(line);
        listed.push_back({std::move(path), std::move(digest)});
    }
    std::vector<UpdateEntry> outdated;
    scanInOrder(
        listed.size(),
        [&](std::size_t index, const std::atomic<bool>&) { return isOutdated(listed[index], clientDir, quickCheck); },
        [&](std::size_t index, bool isOld) {
            if (isOld) outdated.push_back(std::move(listed[index]));
            hooks.stepProgress();
        },
        hooks.stopRequested);
    return outdated;
}

}  // namespace arvenhold::update
