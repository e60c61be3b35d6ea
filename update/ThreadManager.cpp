#include "update/ThreadManager.h"

#include "core/ClientPath.h"
#include "core/PatchList.h"
#include "core/PublishedNames.h"
#include "core/ReservedNames.h"
#include "core/ServerList.h"
#include "platform/Log.h"
#include "core/FetchLimits.h"
#include "update/RunTemporary.h"
#include "update/Unpacker.h"

namespace arvenhold::update {
namespace fs = std::filesystem;
namespace {

std::string utf8(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

ThreadForDownLoad::ThreadForDownLoad(platform::MainThread& mainThread, UpdateRunSettings settings,
                                     UpdateObserver& observer, core::SettingsStore* store)
    : WorkerThread(mainThread),
      run_(std::move(settings)),
      observer_(observer),
      store_(store),
      downloads_(run_.downloadBaseUrls(), run_.download, stopToken()),
      disconnectOnStop_(stopToken(), [this] { disconnectHttp(); }) {}

ThreadForDownLoad::~ThreadForDownLoad() = default;

// ---- The run -------------------------------------------------------------

void ThreadForDownLoad::Execute() {
    try {
        Synchronize([this] { observer_.runBusy(run_.quickCheck); });
        lockDirectory();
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
    directoryLock_.emplace(run_.clientDir / core::directoryLockName);
    removeRunTemporaries(run_.clientDir);
}

void ThreadForDownLoad::establishTrust() {
    if (run_.trust) trusted_ = core::TrustedRelease::establish(*http, *run_.trust);
}

void ThreadForDownLoad::closeRefused(const core::TrustRefused& refused) {
    platform::logFailure({"release manifest check", utf8(run_.clientDir), run_.patchListUrl, 0, 0, refused.what()});
    closeWith(refused.expired ? &UpdateObserver::updateInformationExpired : &UpdateObserver::failed);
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
    std::vector<UpdateEntry>().swap(ListWithUpdate);
    installs_ = InstallBatch();
    download_.reset();
    directoryLock_.reset();
    std::unique_ptr<platform::HttpClient> released;
    {
        std::lock_guard lock(httpLock_);
        released = std::move(http);
    }
}

void ThreadForDownLoad::createHttp() {
    auto client = std::make_unique<platform::HttpClient>();
    client->OnWorkBegin = [this](std::int64_t announced) { httpWorkBegin(announced); };
    client->OnWork = [this](std::int64_t received) { httpWork(received); };
    client->OnWorkEnd = [this] { httpWorkEnd(); };
    client->StopWhen([this] { return disconnectRequested_.load(); });
    std::lock_guard lock(httpLock_);
    http = std::move(client);
}

void ThreadForDownLoad::disconnectHttp() {
    std::lock_guard lock(httpLock_);
    disconnectRequested_ = true;
    if (http) http->Disconnect();
}

void ThreadForDownLoad::checkFiles() {
    report(&UpdateObserver::totalProgressReset);
    fetchLists();
    const double scanStep = 1.0 / static_cast<double>(listF.size());
    report(&UpdateObserver::scanning);
    core::PatchSections sections = core::cutPatchList(listF);
    ListWithCriticalF = std::move(sections.critical);
    ListWithNormalF = std::move(sections.normal);
    const ScanHooks hooks{
        [this] { return Terminated(); },
        [this, scanStep] { Synchronize([this, scanStep] { observer_.totalProgressStep(scanStep); }); }};
    ListWithUpdate =
        scanEntries(run_.quickCheck ? ListWithCriticalF : ListWithNormalF, run_.clientDir, run_.quickCheck, hooks);
}

// An error status or an over-long answer ends the fetches there and the run
// goes on with what came; any other failure leaves for the general error.
void ThreadForDownLoad::fetchLists() {
    std::string url = run_.patchListUrl + "/" + std::string(core::patchListName);
    try {
        listF =
            core::splitTextIntoLines(trusted_ ? trusted_->fetchText(*http, url)
                                              : downloads_.fetchText(*http, "/" + std::string(core::patchListName)));
        patchListFetched_ = true;
        core::TextList* customLists[] = {&ListWithCustom1, &ListWithCustom2, &ListWithCustom3};
        for (std::size_t i = 0; i < run_.customListUrls.size(); ++i) {
            url = run_.customListUrls[i];
            *customLists[i] = core::splitTextIntoLines(fetchText(url));
        }
    } catch (const platform::HttpProtocolError&) {
        showListError(url);
    } catch (const platform::HttpBodyTooLarge&) {
        showListError(url);
    } catch (...) {
        platform::logCurrentException("list fetch", {}, url);
        throw;
    }
}

void ThreadForDownLoad::showListError(const std::string& url) {
    platform::logCurrentException("list fetch", {}, url);
    report(&UpdateObserver::listError);
}

std::string ThreadForDownLoad::fetchText(const std::string& url) { return http->Get(url, core::patchListMaxBytes); }

void ThreadForDownLoad::updateFiles() {
    const auto count = static_cast<std::int32_t>(ListWithUpdate.size());
    if (count == 0) {
        outcome_ = Terminated()         ? UpdateOutcome::Cancelled
                   : !patchListFetched_ ? UpdateOutcome::Failed
                                        : UpdateOutcome::UpToDate;
    } else {
        totalFiles = count;
        Synchronize([this] { observer_.fileCount(currentFiles, totalFiles); });
        report(&UpdateObserver::totalProgressReset);
        const double fileStep = 1.0 / count;
        for (std::int32_t i = 0; i < count; ++i) {
            if (Terminated()) {
                report(&UpdateObserver::downloadStopped);
                break;
            }
            if (!updateFile(ListWithUpdate[static_cast<std::size_t>(i)])) ++failedFiles_;
            if (installs_.full()) failedFiles_ += installs_.install();
            Synchronize([this, fileStep] { observer_.totalProgressStep(fileStep); });
            currentFiles = i + 1;
            Synchronize([this] { observer_.fileCount(currentFiles, totalFiles); });
        }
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

// One outdated file: only an entry that names a file inside the client
// directory and carries a well-formed digest is fetched and installed.
bool ThreadForDownLoad::updateFile(const UpdateEntry& entry) {
    const auto expected = parseDigestText(entry.digest);
    if (!expected || !core::localPathFor(run_.clientDir, entry.path)) {
        platform::logFailure({"patch list entry", entry.path, run_.patchListUrl, 0, 0,
                              "not a file inside the client directory with a well-formed digest"});
        return false;
    }
    if (!downloadFile(*http, run_.patchListUrl + entry.path + ".zip", entry.path)) return false;
    return unpackFile(entry.path, *expected);
}

bool ThreadForDownLoad::downloadFile(platform::HttpClient& client, const std::string& url,
                                     const std::string& relative) {
    const auto target = core::localPathFor(run_.clientDir, relative);
    if (!target) return false;
    try {
        fs::create_directories(target->parent_path());
        const std::string name = core::shownName(relative);
        Synchronize([this, &name] { observer_.downloading(name); });
        download_.emplace(*target);
        if (trusted_) {
            trusted_->fetchToFile(client, url, download_->fd());
        } else {
            downloads_.fetch(client, relative + ".zip", download_->fd());
        }
        return true;
    } catch (...) {
        platform::logCurrentException("download", utf8(*target), url);
        download_.reset();
        return false;
    }
}

bool ThreadForDownLoad::unpackFile(const std::string& target, const Digest& expected) {
    const auto targetPath = core::localPathFor(run_.clientDir, target);
    if (!targetPath || !download_) return false;
    bool installed = false;
    try {
        const std::string name = core::shownName(target);
        Synchronize([this, &name] { observer_.installing(name); });
        installs_.add(unpackToTemporary(download_->path(), *targetPath, expected, {[this] { return Terminated(); }}));
        installed = true;
    } catch (...) {
        // The old file stays; the run reports the failure at its end.
        platform::logCurrentException("unpack", utf8(*targetPath), run_.patchListUrl + target + ".zip");
    }
    download_.reset();
    return installed;
}

// ---- Transfer events -------------------------------------------------------

void ThreadForDownLoad::httpWorkBegin(std::int64_t announced) {
    fileprogressM = announced;
    report(&UpdateObserver::fileProgressReset);
}

// Runs for every block received, so the event is posted without waiting; one
// posted event at a time shows the latest count when it runs.
void ThreadForDownLoad::httpWork(std::int64_t received) {
    fileprogressV = received;
    if (fileProgressPosted_.exchange(true)) return;
    mainThread().post([this] { postTransferProgress(); });
}

// Main thread (posted by httpWork).
void ThreadForDownLoad::postTransferProgress() {
    fileProgressPosted_ = false;
    observer_.transferProgress(fileprogressV, fileprogressM);
}

void ThreadForDownLoad::httpWorkEnd() {
    today = clock();
    storeLastUpdateTime();
    report(&UpdateObserver::fileProgressReset);
}

void ThreadForDownLoad::storeLastUpdateTime() {
    if (!core::isServerNumber(run_.serverNum) || !store_) return;
    const std::string key = "lastUpdate" + std::to_string(run_.serverNum);
    try {
        store_->WriteString("Settings", key, dateTimeText(today));
    } catch (...) {
        // A store that cannot be written only loses the time stamp.
        platform::logCurrentException("storing the last update time", "Settings/" + key, {});
    }
}

void ThreadForDownLoad::report(void (UpdateObserver::*event)()) {
    Synchronize([this, event] { (observer_.*event)(); });
}

}  // namespace arvenhold::update
