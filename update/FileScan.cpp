#include "update/FileScan.h"

#include "update/ClientPath.h"
#include "update/LineSeparetor.h"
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

enum class Verdict { current, outdated, stopped };

// An entry with an empty path (a blank line inside a section, a line without
// ";") names no file: there is nothing to check or fetch.

// A digest that a stop request broke off decides nothing.
Verdict examine(const UpdateEntry& entry, const std::filesystem::path& clientDir, bool quickCheck,
                const ScanHooks& hooks) {
    if (entry.path.empty()) return Verdict::current;
    const auto local = localPathFor(clientDir, entry.path);
    if (!local) return Verdict::outdated;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*local, error)) return Verdict::outdated;
    if (quickCheck && isSettingsFile(entry.path)) return Verdict::current;
    const auto digest = fileDigest(*local, hooks.stopRequested);
    if (!digest) return Verdict::stopped;
    return digestText(*digest) != entry.digest ? Verdict::outdated : Verdict::current;
}

}  // namespace

std::vector<UpdateEntry> scanEntries(const TextList& entries, const std::filesystem::path& clientDir,
                                     bool quickCheck, const ScanHooks& hooks) {
    std::vector<UpdateEntry> outdated;
    for (const auto& line : entries) {
        if (hooks.stopRequested()) continue;
        auto [path, digest] = splitLine(line);
        UpdateEntry entry{std::move(path), std::move(digest)};
        const Verdict verdict = examine(entry, clientDir, quickCheck, hooks);
        if (verdict == Verdict::stopped) continue;
        if (verdict == Verdict::outdated) outdated.push_back(std::move(entry));
        hooks.stepProgress();
    }
    return outdated;
}

}  // namespace arvenhold::update
