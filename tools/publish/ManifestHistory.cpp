/*
 * Keeps a copy of each manifest whose content differs from the last copy, and uses these copies to
 * decide which by-hash files may go. Signing a manifest calls keepInHistory; pruneByHash later
 * reads the copies in Sequence order and takes the issue time of each as the moment the one before
 * it was replaced. The by-hash files listed by the current manifest, or by a copy still inside the
 * time, stay.
 */
#include "tools/publish/ManifestHistory.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/SiblingTempFile.h"
#include "tools/publish/FileHelpers.h"
#include "tools/publish/StateFolder.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

fs::path historyFolder(const fs::path& outDir) { return outDir / std::string(stateFolderName) / "manifests"; }

struct KeptManifest {
    fs::path file;
    core::ReleaseManifest manifest;
};

// The kept copies by Sequence, oldest first.
std::vector<KeptManifest> keptManifests(const fs::path& outDir) {
    // The order comes from the parsed Sequence and not from the file names, which as text would
    // put 10 before 9. Should two files carry the same Sequence, the one met later wins.
    std::map<std::uint64_t, KeptManifest> bySequence;
    const fs::path folder = historyFolder(outDir);
    if (!fs::is_directory(folder)) return {};
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".manifest") continue;
        core::ReleaseManifest manifest = core::parseManifest(readWholeFile(entry.path()));
        const std::uint64_t sequence = manifest.sequence;
        bySequence[sequence] = {entry.path(), std::move(manifest)};
    }
    std::vector<KeptManifest> kept;
    for (auto& [sequence, copy] : bySequence) kept.push_back(std::move(copy));
    return kept;
}

// Sequence, times, root version and origin are left out, so a manifest that differs only in those
// counts as the same.
bool sameContent(const core::ReleaseManifest& a, const core::ReleaseManifest& b) {
    return a.files == b.files && a.launcher == b.launcher;
}

}  // namespace

void keepInHistory(const fs::path& outDir, const core::ReleaseManifest& manifest, std::string_view text) {
    const std::vector<KeptManifest> kept = keptManifests(outDir);
    // Only the newest copy is compared, so content that goes from A to B and back to A is kept
    // three times. For unchanged content the older copy stays, and with it the issue time of its
    // first signing.
    if (!kept.empty() && sameContent(kept.back().manifest, manifest)) return;
    fs::create_directories(historyFolder(outDir));
    platform::writeFileAtomically(historyFolder(outDir) / (std::to_string(manifest.sequence) + ".manifest"), text);
}

PruneReport pruneByHash(const fs::path& outDir, std::int64_t now, std::int64_t keepSeconds, bool dryRun) {
    const fs::path currentFile = outDir / core::manifestName;
    if (!fs::exists(currentFile))
        throw std::runtime_error("no " + std::string(core::manifestName) + " in " + outDir.string() +
                                 ": nothing tells which by-hash copies are still served");
    const core::ReleaseManifest current = core::parseManifest(readWholeFile(currentFile));
    const std::int64_t cutoff = now - keepSeconds;

    // A kept manifest counts while it was the one served at some moment
    // inside the time: the next one was signed after the cutoff.
    std::vector<KeptManifest> kept = keptManifests(outDir);
    // Holds pointers into `kept`, which must not grow or be reordered from here on. The current
    // manifest is in from the start and so counts whatever its age.
    std::vector<const core::ReleaseManifest*> counting = {&current};
    std::vector<fs::path> stale;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // With now 1000 and 300 seconds to keep, the cutoff is 700. Of copies issued at 100, 500
        // and 800, the first was replaced at 500 and is stale, while the second was replaced at
        // 800 and still counts.
        const std::int64_t replaced = i + 1 < kept.size() ? kept[i + 1].manifest.issued : current.issued;
        const bool isCurrent = kept[i].manifest.sequence >= current.sequence;
        if (isCurrent || replaced >= cutoff) {
            counting.push_back(&kept[i].manifest);
        } else {
            stale.push_back(kept[i].file);
        }
    }
    std::set<std::string> listed;
    for (const core::ReleaseManifest* manifest : counting) {
        for (const core::ManifestFile& file : manifest->files) listed.insert(file.sha256);
        if (manifest->launcher) listed.insert(manifest->launcher->sha256);
    }

    PruneReport report;
    // The current manifest and its own copy in the history count separately.
    report.manifestsConsidered = counting.size();
    const fs::path byHash = outDir / std::string(core::byHashFolder);
    if (fs::is_directory(byHash)) {
        for (const auto& entry : fs::directory_iterator(byHash)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || platform::isTemporaryName(name)) continue;
            if (listed.count(name)) {
                ++report.kept;
                continue;
            }
            report.removed.push_back(std::string(core::byHashFolder) + "/" + name);
            report.removedBytes += entry.file_size();
        }
    }
    std::sort(report.removed.begin(), report.removed.end());
    // The report is complete at this point, so a dry run gives the same one as a real run. The
    // removals come after the directory walk, which they could otherwise disturb.
    if (dryRun) return report;
    for (const auto& path : report.removed) fs::remove(outDir / path);
    for (const auto& file : stale) fs::remove(file);
    return report;
}

}  // namespace arvenhold::publish
