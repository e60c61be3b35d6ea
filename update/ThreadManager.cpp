#include "update/ThreadManager.h"

#include "platform/Log.h"
#include "update/ClientPath.h"
#include "update/FetchLimits.h"
#include "update/PatchList.h"
#include "update/RunTemporary.h"
#include "update/Unpacker.h"

namespace arvenhold::update {
namespace fs = std::filesystem;
namespace {

// Full width of both progress bars, in pixels.
constexpr double fullWidth = 398;

bool isServerNumber(std::int32_t n) { return n >= 1 && n <= 4; }

// The list error: a list could not be fetched.
const std::string listErrorRussian = "Произошла ошибка, попробуйте позже.";
const std::string listErrorEnglish = "An error occurred, try again later.";

}  // namespace

ThreadForDownLoad::ThreadForDownLoad(platform::MainThread& mainThread, app::LauncherState& state, UpdateView& view)
    : WorkerThread(mainThread), state_(state), view_(view) {}

ThreadForDownLoad::~ThreadForDownLoad() = default;

// ---- The run -------------------------------------------------------------

void ThreadForDownLoad::Execute() {
    OnTerminate = [this] { updateDone(); };
    try {
        takeRunSettings();
        lockButtons();
        lockDirectory();
        createHttp();
        checkFiles();
        updateFiles();
        unlockButtons();
        fillProgress();
        releaseResources();
    } catch (const platform::DirectoryBusy&) {
        closeWithError("Эта папка уже обновляется.", "Another update of this folder is under way.");
    } catch (...) {
        closeWithError("Ошибка, пожайлуйста попробуйте позже!", "Error, please try late again");
    }
}

// One run per client directory at a time; under the lock nothing else
// writes there, so every run temporary found is an orphan of a crash.
void ThreadForDownLoad::lockDirectory() {
    directoryLock_.emplace(run_.clientDir / directoryLockName);
    removeRunTemporaries(run_.clientDir);
}

void ThreadForDownLoad::takeRunSettings() {
    run_.url = state_.getURL();
    run_.serverNum = state_.serverNum.load();
    run_.quickCheck = state_.criticalCheck.load();
    run_.hosts = state_.hosts;
    run_.clientDir = fs::current_path();
}

void ThreadForDownLoad::closeWithError(const std::string& russian, const std::string& english) {
    outcome_ = Terminated() ? UpdateOutcome::Cancelled : UpdateOutcome::Failed;
    try {
        setStatusText(russian, english);
        fillProgress();
    } catch (...) {
        // The window could not show the error; the run still ends cleanly.
    }
    releaseResources();
}

void ThreadForDownLoad::releaseResources() {
    for (TextList* list : {&listF, &ListWithNormalF, &ListWithCriticalF, &ListWithCustom1, &ListWithCustom2,
                           &ListWithCustom3, &ListWithCustomFiles})
        TextList().swap(*list);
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
    resetTotalProgress();
    fetchLists();
    totalprogressV = fullWidth / static_cast<double>(listF.size());
    setStatusText("Идет проверка файлов, пожалуйста подождите!", "Scan of files, please wait");
    PatchSections sections = cutPatchList(listF);
    ListWithCriticalF = std::move(sections.critical);
    ListWithNormalF = std::move(sections.normal);
    const ScanHooks hooks{[this] { return Terminated(); }, [this] { stepTotalProgress(); }};
    ListWithUpdate = scanEntries(run_.quickCheck ? ListWithCriticalF : ListWithNormalF, run_.clientDir,
                                 run_.quickCheck, hooks);
}

// An error status or an over-long answer ends the fetches there and the run
// goes on with what came; any other failure leaves for the general error.
void ThreadForDownLoad::fetchLists() {
    std::string url;
    try {
        listF = splitTextIntoLines(fetchText(url = run_.url + "/patchlist.patchl"));
        patchListFetched_ = true;
        ListWithCustom1 = splitTextIntoLines(fetchText(url = run_.hosts.customListUrl(1)));
        ListWithCustom2 = splitTextIntoLines(fetchText(url = run_.hosts.customListUrl(2)));
        ListWithCustom3 = splitTextIntoLines(fetchText(url = run_.hosts.customListUrl(3)));
    } catch (const platform::HttpProtocolError&) {
        showListError(url);
    } catch (const platform::HttpBodyTooLarge&) {
        showListError(url);
    }
}

// Inside a catch block of fetchLists.
void ThreadForDownLoad::showListError(const std::string& url) {
    platform::Failure failure;
    failure.what = "list fetch";
    failure.url = url;
    platform::describeCurrentException(failure);
    platform::logFailure(failure);
    setStatusText(listErrorRussian, listErrorEnglish);
}

std::string ThreadForDownLoad::fetchText(const std::string& url) {
    return http->Get(url, patchListMaxBytes);
}

void ThreadForDownLoad::updateFiles() {
    const auto count = static_cast<std::int32_t>(ListWithUpdate.size());
    if (count == 0) {
        outcome_ = Terminated()         ? UpdateOutcome::Cancelled
                   : !patchListFetched_ ? UpdateOutcome::Failed
                                        : UpdateOutcome::UpToDate;
    } else {
        totalFiles = count;
        showFileCount();
        resetTotalProgress();
        totalprogressV = fullWidth / count;
        for (std::int32_t i = 0; i < count; ++i) {
            if (Terminated()) {
                setStatusText("Отмена", "Cancel");
                break;
            }
            if (!updateFile(ListWithUpdate[static_cast<std::size_t>(i)])) ++failedFiles_;
            if (installs_.full()) failedFiles_ += installs_.install();
            stepTotalProgress();
            currentFiles = i + 1;
            showFileCount();
        }
        failedFiles_ += installs_.install();
        outcome_ = Terminated()       ? UpdateOutcome::Cancelled
                   : failedFiles_ > 0 ? UpdateOutcome::Failed
                                      : UpdateOutcome::Updated;
    }
    finishRun();
}

// The closing status: the text of code 4, 6 or 7, the list error when the
// patch list could not be fetched, or the general error when a file could
// not be installed.
void ThreadForDownLoad::finishRun() {
    if (outcome_ == UpdateOutcome::Failed && !patchListFetched_) {
        setStatusText(listErrorRussian, listErrorEnglish);
        return;
    }
    if (outcome_ == UpdateOutcome::Failed) {
        setStatusText("Ошибка, пожайлуйста попробуйте позже!", "Error, please try late again");
        return;
    }
    state_.setStatus(outcome_ == UpdateOutcome::Cancelled ? app::statusCanceledUpdates
                     : outcome_ == UpdateOutcome::Updated ? app::statusAllFilesUpdated
                                                          : app::statusPatchUpToDate);
    showStatus();
    refreshStatus();
}

// One outdated file: only an entry that names a file inside the client
// directory and carries a well-formed digest is fetched and installed.
bool ThreadForDownLoad::updateFile(const UpdateEntry& entry) {
    const auto expected = parseDigestText(entry.digest);
    if (!expected || !localPathFor(run_.clientDir, entry.path)) return false;
    if (!downloadFile(*http, run_.url + entry.path + ".zip", entry.path)) return false;
    return unpackFile(entry.path, *expected);
}

bool ThreadForDownLoad::downloadFile(platform::HttpClient& client, const std::string& url,
                                     const std::string& relative) {
    const auto target = localPathFor(run_.clientDir, relative);
    if (!target) return false;
    try {
        fs::create_directories(target->parent_path());
        const std::string name = shownName(relative);
        setStatusText("Скачиваю : " + name, "Download : " + name);
        download_.emplace(*target);
        client.GetToFile(url, download_->fd());
        return true;
    } catch (...) {
        download_.reset();
        return false;
    }
}

bool ThreadForDownLoad::unpackFile(const std::string& target, const Digest& expected) {
    const auto targetPath = localPathFor(run_.clientDir, target);
    if (!targetPath || !download_) return false;
    bool installed = false;
    try {
        const std::string name = shownName(target);
        setStatusText("Обновляю : " + name, "Updating : " + name);
        installs_.add(unpackToTemporary(download_->path(), *targetPath, expected, {[this] { return Terminated(); }}));
        installed = true;
    } catch (...) {
        // The old file stays; the run reports the failure at its end.
    }
    download_.reset();
    return installed;
}

void ThreadForDownLoad::updateDone() {
    unlockButtons();
    if (onRunEnded) onRunEnded(outcome_);
}

// ---- Transfer events -------------------------------------------------------

void ThreadForDownLoad::httpWorkBegin(std::int64_t announced) {
    fileprogressM = static_cast<double>(announced);
    resetFileProgress();
}

// Runs for every block received, so the step is posted without waiting; one
// posted step at a time shows the latest count when it runs.
void ThreadForDownLoad::httpWork(std::int64_t received) {
    fileprogressV = static_cast<double>(received);
    if (fileProgressPosted_.exchange(true)) return;
    mainThread().post([this] {
        fileProgressPosted_ = false;
        showFileProgress();
    });
}

void ThreadForDownLoad::httpWorkEnd() {
    today = clock();
    storeLastUpdateTime();
    resetFileProgress();
}

void ThreadForDownLoad::storeLastUpdateTime() {
    if (!isServerNumber(run_.serverNum) || !state_.RegistreU) return;
    try {
        state_.RegistreU->WriteString("Settings", "lastUpdate" + std::to_string(run_.serverNum), dateTimeText(today));
    } catch (...) {
        // A store that cannot be written only loses the time stamp.
    }
}

// ---- Main-thread steps -----------------------------------------------------

void ThreadForDownLoad::setStatusText(const std::string& russian, const std::string& english) {
    const auto language = state_.getLanguage();
    if (language == 0) status = russian;
    if (language == 1) status = english;
    showStatus();
}

void ThreadForDownLoad::lockButtons() {
    Synchronize([this] {
        state_.canUpdate = false;
        view_.showBusyLook(run_.quickCheck);
    });
}

void ThreadForDownLoad::unlockButtons() {
    Synchronize([this] {
        state_.canUpdate = true;
        view_.showIdleLook();
    });
}

void ThreadForDownLoad::showStatus() {
    Synchronize([this] { view_.setStatusText(status); });
}

void ThreadForDownLoad::refreshStatus() {
    Synchronize([this] {
        state_.getStatus();
        view_.setStatusText(state_.msg);
    });
}

void ThreadForDownLoad::showFileCount() {
    Synchronize([this] { view_.setFileCountText(std::to_string(currentFiles) + " | " + std::to_string(totalFiles)); });
}

void ThreadForDownLoad::stepTotalProgress() {
    Synchronize([this] {
        const double width = view_.totalProgressWidth();
        if (width > fullWidth) return;
        view_.setTotalProgressWidth(static_cast<float>(width + totalprogressV));
    });
}

// Main thread (posted by httpWork).
void ThreadForDownLoad::showFileProgress() {
    const double announced = fileprogressM;
    const double received = fileprogressV;
    view_.showTransferBytes(static_cast<std::int64_t>(received), static_cast<std::int64_t>(announced));
    if (announced != 0) view_.setFileProgressWidth(static_cast<float>(received / (announced / fullWidth)));
}

void ThreadForDownLoad::resetFileProgress() {
    Synchronize([this] { view_.setFileProgressWidth(0); });
}

void ThreadForDownLoad::resetTotalProgress() {
    Synchronize([this] { view_.setTotalProgressWidth(0); });
}

void ThreadForDownLoad::fillProgress() {
    Synchronize([this] {
        view_.setFileProgressWidth(static_cast<float>(fullWidth));
        view_.setTotalProgressWidth(static_cast<float>(fullWidth));
    });
}

void cancelUpdateRun(ThreadForDownLoad* worker) {
    if (!worker) return;
    try {
        worker->Terminate();
        worker->disconnectHttp();
        worker->WaitFor();
    } catch (...) {
        // Cancelling is best effort: the run ends on its own in any case.
    }
}

}  // namespace arvenhold::update
