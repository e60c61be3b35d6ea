// ThreadForDownLoad, its delta step: a large file with an old copy patched
// from the chunks it holds (update/delta/), and a dry run's report of what
// each file would cost. On the worker thread; each function says what its
// failure does to the file and the run.
#include "update/ThreadManager.h"

#include "core/ClientPath.h"
#include "core/HandledException.h"
#include "core/PublishedNames.h"
#include "core/ReleaseManifest.h"
#include "platform/Log.h"
#include "platform/Utf8Path.h"
#include "update/transfer/ListedStream.h"

namespace arvenhold::update {
namespace fs = std::filesystem;

DeltaFile ThreadForDownLoad::deltaFileOf(const core::PatchEntry& entry, const fs::path& target,
                                         const Digest& expected) const {
    DeltaFile delta{entry.path, target, expected, core::streamPathFor(entry.path), core::chunkIndexPathFor(entry.path)};
    if (trusted_) {
        delta.listedStream = &trusted_->listedStream(run_.patchListUrl + core::streamPathFor(entry.path));
        delta.listedIndex = trusted_->manifest().find(delta.listedStream->path + std::string(core::chunkIndexSuffix));
        delta.streamPath = core::byHashPath(delta.listedStream->sha256);
        if (delta.listedIndex) delta.indexPath = core::byHashPath(delta.listedIndex->sha256);
    }
    return delta;
}

void ThreadForDownLoad::planFetch(const core::PatchEntry& entry) {
    UpdateObserver::PlannedFetch planned{entry.path, std::nullopt, std::nullopt, false};
    const auto expected = parseDigestText(entry.digest);
    const auto target = core::localPathFor(run_.clientDir, entry.path);
    try {
        if (expected && target) {
            const DeltaFile file = deltaFileOf(entry, *target, *expected);
            if (file.listedStream) planned.wholeBytes = planned.bytes = file.listedStream->bytes;
            if (run_.delta && DeltaUpdater::worthTrying(*target)) {
                if (const auto estimate = deltas_.estimate(*http, file)) {
                    planned.wholeBytes = estimate->streamBytes;
                    planned.delta = !estimate->wholeFile;
                    planned.bytes =
                        estimate->indexBytes + (planned.delta ? estimate->rangeBytes : estimate->streamBytes);
                }
            }
        }
    } catch (...) {
        if (Terminated()) throw;
        platform::logCurrentException("planning the fetch", entry.path, run_.patchListUrl);
    }
    show([this, &planned] { observer_.wouldFetch(planned); });
}

bool ThreadForDownLoad::patchByDelta(FileInFlight& file) {
    if (!run_.delta || !DeltaUpdater::worthTrying(file.target)) return false;
    const std::string name = core::shownName(file.entry.path);
    show([this, &name] { observer_.downloading(name); });
    file.downloadShown = true;
    // A host that answers a range with the whole stream begins the file's
    // whole-file fetch.
    WholeFetchFiles whole;
    try {
        const DeltaFile delta = deltaFileOf(file.entry, file.target, file.expected);
        deltas_.setTemporaryOwner(directoryLock_->identity());
        auto patched = deltas_.patch(
            *http, delta,
            [this](std::uint64_t done, std::uint64_t planned) {
                if (fileprogressM != static_cast<std::int64_t>(planned))
                    httpWorkBegin(static_cast<std::int64_t>(planned));
                httpWork(static_cast<std::int64_t>(done));
            },
            [this, &file, &whole]() -> StreamFile& { return beginWholeFetch(file, true, whole); });
        if (whole.bounded) {
            // Its transfer ended: a signed stream's content is checked (and
            // fetched again when it is not the listed one) as in download().
            if (trusted_)
                fetchListedStream(downloads_, *http, trusted_->listedStream(file.url), *whole.bounded,
                                  file.download->path(), true);
            endWholeFetch(file, true);
            return true;
        }
        if (!patched) return false;
        httpWorkEnd();
        show([this, &name] { observer_.installing(name); });
        installs_.add(std::move(*patched));
        deltas_.dropPieces(file.entry.path);
        file.patchedByDelta = true;
    } catch (...) {
        // The whole-file fetch that took a range's answer failed as any does.
        if (file.stream) {
            wholeFetchFailed(file);
            return true;
        }
        // The old file stays; the pieces fetched so far serve a later run.
        platform::logCurrentException("delta update", platform::utf8FromPath(file.target), file.url);
        showDue();
        // A cancel or a full disk ends the file; anything else leaves the
        // whole stream to try.
        if (!Terminated() && !core::handlingOneOf<DiskSpaceLow>()) return false;
    }
    return true;
}
}  // namespace arvenhold::update
