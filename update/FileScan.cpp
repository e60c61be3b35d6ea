#include "update/FileScan.h"

#include "core/ClientPath.h"
#include "update/ParallelScan.h"
#include "core/Md5.h"

#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace arvenhold::update {
namespace {

bool isSettingsFile(const std::string& relative) {
    static constexpr std::array<std::string_view, 3> names = {"Option.ini", "chatfilter.ini", "User.ini"};
    for (auto name : names)
        if (relative.find(name) != std::string::npos) return true;
    return false;
}

// An entry with an empty path (a blank line inside a section, a line without
// ";") names no file: there is nothing to check or fetch. Nothing when `stop`
// broke the digest off: such an entry has no verdict.
std::optional<bool> isOutdated(const core::PatchEntry& entry, const std::filesystem::path& clientDir, bool quickCheck,
                               const std::function<bool()>& stop) {
    if (entry.path.empty()) return false;
    const auto local = core::localPathFor(clientDir, entry.path);
    if (!local) return true;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*local, error)) return true;
    if (quickCheck && isSettingsFile(entry.path)) return false;
    const auto digest = fileDigest(*local, stop);
    if (!digest) return std::nullopt;
    return digestText(*digest) != entry.digest;
}

}  // namespace

// The files are digested on every core; the results are taken, stepped and
// collected in list order.
std::vector<core::PatchEntry> scanEntries(const core::TextList& entries, const std::filesystem::path& clientDir,
                                          bool quickCheck, const ScanHooks& hooks) {
    std::vector<core::PatchEntry> listed;
    listed.reserve(entries.size());
    for (const auto& line : entries) listed.push_back(core::patchEntryOf(line));
    std::vector<core::PatchEntry> outdated;
    // Each entry's verdict, written by the thread that tests it and read
    // when its result is taken.
    std::vector<std::optional<bool>> verdicts(listed.size());
    scanInOrder(
        listed.size(),
        [&](std::size_t index, const std::atomic<bool>& abandoned) {
            verdicts[index] = isOutdated(listed[index], clientDir, quickCheck,
                                         [&] { return abandoned.load() || hooks.stopRequested(); });
            return verdicts[index].value_or(false);
        },
        [&](std::size_t index, bool isOld) {
            if (!verdicts[index]) return;  // broken off by a stop: no verdict, no step
            if (isOld) outdated.push_back(std::move(listed[index]));
            hooks.stepProgress();
        },
        hooks.stopRequested);
    return outdated;
}

}  // namespace arvenhold::update
