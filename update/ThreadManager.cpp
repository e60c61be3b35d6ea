#include "update/ThreadManager.h"

#include "core/ClientPath.h"
#include "core/PatchList.h"
#include "core/HandledException.h"
#include "core/PublishedNames.h"
#include "core/ReservedNames.h"
#include "platform/Log.h"
#include "platform/Utf8Path.h"
#include "update/unpack/FollowedStreamFile.h"
#include "update/transfer/DiskBoundStreamFile.h"
#include "update/transfer/ListedStream.h"
#include "update/RunTemporary.h"
#include "update/unpack/Unpacker.h"

#include <set>
#include <system_error>

namespace arvenhold::update {
namespace fs = std::filesystem;
namespace {

std::string utf8(const fs::path& path) { return platform::utf8FromPath(path); }

// Inside a catch block of an unpack: what its failure means for the stream.
// A stream whose content is not the listed file may be fetched once more.
ThreadForDownLoad::Unpacked unpackFailure() {
    using Unpacked = ThreadForDownLoad::Unpacked;
    try {
        throw;
    } catch (const UnpackCancelled&) {
        return Unpacked::cancelled;
    } catch (const StreamAbandoned&) {
        return Unpacked::failed;
    } catch (const DiskSpaceLow&) {
        return Unpacked::failed;
    } catch (const UnpackError&) {
        return Unpacked::damaged;
    } catch (...) {
        return Unpacked::failed;
    }
}

// Ends the unpack of a file that is not installed: one not begun yet is
// taken off the queue, one under way is waited for. One that ended because
// its download failed or the run was cancelled tells nothing new; any other
// failure is logged.
void discardUnpack(FollowingUnpack& unpack, const fs::path& target, const std::string& url) {
    if (unpack.withdraw()) return;
    try {
        unpack.finish();
    } catch (const StreamAbandoned&) {
    } catch (const UnpackCancelled&) {
    } catch (...) {
        platform::logCurrentException("unpack", utf8(target), url);
    }
}

}  // namespace

ThreadForDownLoad::ThreadForDownLoad(platform::MainThread& mainThread, UpdateRunSettings settings,
                                     UpdateObserver& observer, core::SettingsStore* store)
    : WorkerThread(mainThread),
      run_(std::move(settings)),
      observer_(observer),
      store_(store),
      downloads_(run_.trust ? run_.downloadHostRoots() : run_.downloadBaseUrls(), run_.download, stopToken()),
      deltas_(downloads_, {run_.clientDir, {}, run_.availableBytes, [this] { return Terminated(); }, !run_.trust}),
      disconnectOnStop_(stopToken(), [this] { http.disconnect(); }) {}

ThreadForDownLoad::~ThreadForDownLoad() = default;

// ---- The run -------------------------------------------------------------

void ThreadForDownLoad::Execute() {
    try {
        show([this] { observer_.runBusy(run_.quickCheck); });
        if (!run_.dryRun) lockDirectory();
        createHttp();
        establishTrust();
        checkFiles();
        updateFiles();
        report(&UpdateObserver::runIdle);
        report(&UpdateObserver::progressFilled);
        releaseResources();
    } catch (const core::TrustRefused& refused) {
        closeRefused(refused);
    } catch (const platform::DirectoryBusy&) {
        platform::logCurrentException("update run", utf8(run_.clientDir), run_.patchListUrl);
        closeWith(&UpdateObserver::directoryBusy);
    } catch (...) {
        platform::logCurrentException("update run", utf8(run_.clientDir), run_.patchListUrl);
        closeWith(&UpdateObserver::failed);
    }
}

void ThreadForDownLoad::lockDirectory() {
    const fs::path lockFile = run_.clientDir / core::directoryLockName;
    try {
        directoryLock_.emplace(lockFile);
    } catch (const std::system_error& error) {
        // Most often a read-only client folder: the log and the tool's error
        // line say so instead of leaving the general error unexplained.
        throw std::system_error(error.code(), "cannot lock the client folder for the update: its lock file " +
                                                  utf8(lockFile) +
                                                  " cannot be made (every run writes it, also when the folder is "
                                                  "up to date)");
    }
    removeRunTemporaries(run_.clientDir, directoryLock_->identity());
}

void ThreadForDownLoad::closeWith(void (UpdateObserver::*event)()) {
    outcome_ = Terminated() ? UpdateOutcome::Cancelled : UpdateOutcome::Failed;
    try {
        report(event);
        report(&UpdateObserver::progressFilled);
    } catch (...) {
        // The window could not show the error; the run still ends cleanly.
        platform::logCurrentException("showing the update run's error");
    }
    releaseResources();
}

void ThreadForDownLoad::releaseResources() {
    for (core::TextList* list : {&listF, &ListWithNormalF, &ListWithCriticalF, &ListWithCustom1, &ListWithCustom2,
                                 &ListWithCustom3, &ListWithCustomFiles})
        core::TextList().swap(*list);
    std::vector<core::PatchEntry>().swap(ListWithUpdate);
    dropInFlight();
    removals_.waitAll();
    installs_.clear();
    directoryLock_.reset();
    http.release();
}

void ThreadForDownLoad::createHttp() {
    http.create({[this](std::int64_t announced) { httpWorkBegin(announced); },
                 [this](std::int64_t received) { httpWork(received); }, [this] { httpWorkEnd(); }});
}

void ThreadForDownLoad::checkFiles() {
    report(&UpdateObserver::totalProgressReset);
    fetchLists();
    const double scanStep = 1.0 / static_cast<double>(listF.size());
    report(&UpdateObserver::scanning);
    core::PatchSections sections = core::cutPatchList(listF);
    ListWithCriticalF = std::move(sections.critical);
    ListWithNormalF = std::move(sections.normal);
    const ScanHooks hooks{[this] { return Terminated(); },
                          [this, scanStep] { show([this, scanStep] { observer_.totalProgressStep(scanStep); }); }};
    ListWithUpdate =
        scanEntries(run_.quickCheck ? ListWithCriticalF : ListWithNormalF, run_.clientDir, run_.quickCheck, hooks);
    if (patchListFetched_ && !Terminated() && !run_.dryRun) {
        const auto wanted = streamsStillWanted();
        dropUnwantedPartialStreams(run_.clientDir, wanted);
        dropUnwantedDeltaPieces(run_.clientDir, wanted);
    }
}

// A quick check has not looked at the normal files: their streams stay too.
std::vector<core::PatchEntry> ThreadForDownLoad::streamsStillWanted() const {
    std::vector<core::PatchEntry> wanted = ListWithUpdate;
    if (!run_.quickCheck) return wanted;
    const std::set<std::string> critical(ListWithCriticalF.begin(), ListWithCriticalF.end());
    for (const auto& line : ListWithNormalF) {
        if (critical.contains(line)) continue;
        wanted.push_back(core::patchEntryOf(line));
    }
    return wanted;
}

void ThreadForDownLoad::updateFiles() {
    const auto count = static_cast<std::int32_t>(ListWithUpdate.size());
    if (count == 0) {
        outcome_ = Terminated()         ? UpdateOutcome::Cancelled
                   : !patchListFetched_ ? UpdateOutcome::Failed
                                        : UpdateOutcome::UpToDate;
    } else {
        totalFiles = count;
        show([this] { observer_.fileCount(currentFiles, totalFiles); });
        report(&UpdateObserver::totalProgressReset);
        for (std::int32_t i = 0; i < count; ++i) {
            if (Terminated()) {
                report(&UpdateObserver::downloadStopped);
                break;
            }
            if (run_.dryRun) {
                planFetch(ListWithUpdate[static_cast<std::size_t>(i)]);
                continue;
            }
            while (windowFull()) settleOldest();
            inFlight_.push_back(fetchFile(ListWithUpdate[static_cast<std::size_t>(i)], static_cast<std::size_t>(i)));
        }
        while (!inFlight_.empty() && !Terminated()) settleOldest();
        dropInFlight();
        failedFiles_ += installs_.install();
        outcome_ = Terminated()       ? UpdateOutcome::Cancelled
                   : failedFiles_ > 0 ? UpdateOutcome::Failed
                                      : UpdateOutcome::Updated;
    }
    finishRun();
}

// The closing status: cancelled, updated or up to date, the list error when
// the patch list could not be fetched, or the general error when a file
// could not be installed.
void ThreadForDownLoad::finishRun() {
    if (outcome_ == UpdateOutcome::Failed && !patchListFetched_) return report(&UpdateObserver::listError);
    // A dry run that found files to fetch updated nothing: its report is
    // what it would fetch.
    if (run_.dryRun && outcome_ == UpdateOutcome::Updated) return;
    switch (outcome_) {
        case UpdateOutcome::Failed:
            return report(&UpdateObserver::failed);
        case UpdateOutcome::Cancelled:
            return report(&UpdateObserver::cancelled);
        case UpdateOutcome::Updated:
            return report(&UpdateObserver::updated);
        case UpdateOutcome::UpToDate:
            return report(&UpdateObserver::upToDate);
    }
}

// The download runs ahead of the unpacks by at most the run's window: so
// many files, or so many bytes of their streams on the disk.
bool ThreadForDownLoad::windowFull() const {
    if (inFlight_.empty()) return false;
    if (inFlight_.size() >= run_.window.files) return true;
    std::int64_t streamBytes = 0;
    for (const FileInFlight& file : inFlight_) streamBytes += file.streamBytes;
    return streamBytes >= run_.window.streamBytes;
}

ThreadForDownLoad::FileInFlight ThreadForDownLoad::fetchFile(const core::PatchEntry& entry, std::size_t place) {
    FileInFlight file;
    file.place = place;
    file.url = run_.patchListUrl + core::streamPathFor(entry.path);
    const auto expected = parseDigestText(entry.digest);
    const auto target = core::localPathFor(run_.clientDir, entry.path);
    if (!expected || !target) {
        platform::logFailure({"patch list entry", entry.path, run_.patchListUrl, 0, 0,
                              "not a file inside the client directory with a well-formed digest"});
        return file;
    }
    file.entry = entry;
    file.target = *target;
    file.expected = *expected;
    if (!patchByDelta(file)) download(file, true);
    return file;
}

void ThreadForDownLoad::download(FileInFlight& file, bool announce) {
    try {
        WholeFetchFiles files;
        StreamFile& into = beginWholeFetch(file, announce, files);
        const core::ManifestFile* listed = trusted_ ? &trusted_->listedStream(file.url) : nullptr;
        if (listed)
            fetchListedStream(downloads_, *http, *listed, into, file.download->path());
        else
            downloads_.fetch(*http, core::streamPathFor(file.entry.path), into);
        endWholeFetch(file, announce);
    } catch (...) {
        wholeFetchFailed(file);
    }
}

StreamFile& ThreadForDownLoad::beginWholeFetch(FileInFlight& file, bool announce, WholeFetchFiles& files) {
    file.stream = std::make_shared<GrowingStream>();
    fs::create_directories(file.target.parent_path());
    const std::string name = core::shownName(file.entry.path);
    if (announce && !file.downloadShown) show([this, &name] { observer_.downloading(name); });
    file.downloadShown = true;
    const core::ManifestFile* listed = trusted_ ? &trusted_->listedStream(file.url) : nullptr;
    UnpackChecks checks{[this] { return Terminated(); }};
    if (listed) checks.unpackedBytes = listed->unpackedBytes;
    checks.availableBytes = run_.availableBytes;
    checks.temporaryOwner = directoryLock_->identity();
    file.download.emplace(run_.clientDir, file.entry, run_.download.durablePieceBytes, directoryLock_->identity());
    auto unpack = std::make_unique<FollowingUnpack>(unpackQueue_);
    unpack->start(file.place, file.stream, file.download->path(), file.target, file.expected, checks);
    file.unpack = std::move(unpack);
    files.followed.emplace(*file.download, *file.stream);
    // A signed stream is bound by its listed size, an unsigned one by
    // the largest a stream may be.
    files.bounded.emplace(*files.followed, run_.clientDir, run_.availableBytes,
                          listed ? std::nullopt : std::optional(run_.download.streamMaxBytes));
    fileTransfer_ = true;
    return *files.bounded;
}

void ThreadForDownLoad::endWholeFetch(FileInFlight& file, bool announce) {
    fileTransfer_ = false;
    file.soleSender = downloads_.soleSender();
    file.stream->complete();
    file.download->close();
    file.streamBytes = file.stream->size();
    const std::string name = core::shownName(file.entry.path);
    if (announce) show([this, &name] { observer_.installing(name); });
}

void ThreadForDownLoad::wholeFetchFailed(FileInFlight& file) {
    fileTransfer_ = false;
    platform::logCurrentException("download", utf8(file.target), file.url);
    if (file.stream) file.stream->abandon();
    if (file.unpack) discardUnpack(*file.unpack, file.target, file.url);
    file.unpack.reset();
    // Refused bytes, those of a host that sent another stream, and a
    // stream the disk could not hold are of no use to a later run.
    if (file.download && core::handlingOneOf<core::TrustRefused, WrongStreamFromHost, DiskSpaceLow>())
        file.download->discard();
    else if (file.download)
        keepForLaterRun(*file.download);
    file.download.reset();
    showDue();
}

ThreadForDownLoad::Unpacked ThreadForDownLoad::finishUnpack(FileInFlight& file) {
    if (file.patchedByDelta) return Unpacked::installed;
    if (!file.unpack) return Unpacked::failed;
    showDue();
    Unpacked unpacked = Unpacked::installed;
    try {
        installs_.add(file.unpack->finish());
    } catch (...) {
        // The old file stays; the run reports the failure at its end.
        platform::logCurrentException("unpack", utf8(file.target), file.url);
        unpacked = unpackFailure();
    }
    if (unpacked == Unpacked::cancelled)
        keepForLaterRun(*file.download);
    else
        removals_.add(file.download->setAside(), file.place);
    file.download.reset();
    return unpacked;
}

void ThreadForDownLoad::settleOldest() {
    FileInFlight& file = inFlight_.front();
    Unpacked unpacked = finishUnpack(file);
    bool fetchedAgain = false;
    while (unpacked == Unpacked::damaged && !Terminated()) {
        // A host that sent the whole stream in one answer sent wrong bytes:
        // the next host sends the file again. Otherwise bytes of two
        // versions of the stream (a host that changed it under the same
        // validator) or bytes damaged on the way: once more from byte 0.
        // No new status; its unpack goes first in the queue. A signed
        // stream passed its hash, so its host is not to blame.
        const bool leftHost = !trusted_ && !file.soleSender.empty() && downloads_.leaveLyingHost(file.soleSender);
        if (!leftHost && fetchedAgain) break;
        fetchedAgain = fetchedAgain || !leftHost;
        platform::logLine(platform::LogLevel::Warning,
                          "fetching " + file.url + " again from byte 0" + (leftHost ? " from the next host" : ""));
        download(file, false);
        unpacked = finishUnpack(file);
    }
    inFlight_.pop_front();
    if (unpacked != Unpacked::installed) ++failedFiles_;
    if (installs_.full()) failedFiles_ += installs_.installInBackground();
    const double fileStep = 1.0 / totalFiles;
    ++currentFiles;
    // Both changes are shown with the worker's next step: the next file's
    // "Download : " text as a rule, so that the worker waits once a file
    // less.
    dueChanges_.push_back([this, fileStep, done = currentFiles] {
        observer_.totalProgressStep(fileStep);
        observer_.fileCount(done, totalFiles);
    });
}

// Every stream is abandoned first, so that the unpacks under way end at
// once and those not begun are taken off the queue.
void ThreadForDownLoad::dropInFlight() {
    showDue();
    for (FileInFlight& file : inFlight_)
        if (file.unpack) file.stream->abandon();
    for (FileInFlight& file : inFlight_) {
        if (!file.unpack) continue;
        discardUnpack(*file.unpack, file.target, file.url);
        // Its bytes serve a later run.
        keepForLaterRun(*file.download);
    }
    inFlight_.clear();
}

// A stream is kept only while the disk keeps its reserve: a full disk is the
// player's trouble sooner than a resume is a gain. A disk that cannot tell
// keeps it.
void ThreadForDownLoad::keepForLaterRun(PartialStream& download) {
    try {
        const std::uint64_t free = run_.availableBytes(run_.clientDir);
        if (free < freeSpaceReserve) {
            platform::logLine(platform::LogLevel::Warning, "not keeping " + utf8(download.path()) + ": only " +
                                                               std::to_string(free) + " bytes are free on its disk");
            return download.discard();
        }
    } catch (...) {
        platform::logCurrentException("free space", utf8(run_.clientDir));
    }
    download.keepForLaterRun();
}

}  // namespace arvenhold::update
