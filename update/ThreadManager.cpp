#include "update/ThreadManager.h"

#include "core/ClientPath.h"
#include "platform/FileDescriptor.h"
#include "core/PatchList.h"
#include "core/ProgressBarWidth.h"
#include "core/PublishedNames.h"
#include "core/ServerList.h"
#include "update/Unpacker.h"
#include "platform/Log.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace arvenhold::update {
namespace fs = std::filesystem;
namespace {

constexpr double fullWidth = core::progressBarFullWidth;

}  // namespace

ThreadForDownLoad::ThreadForDownLoad(platform::MainThread& mainThread, core::LauncherState& state, UpdateView& view)
    : WorkerThread(mainThread), state_(state), view_(view) {}

ThreadForDownLoad::~ThreadForDownLoad() = default;

// ---- The run -------------------------------------------------------------

void ThreadForDownLoad::Execute() {
    OnTerminate = [this] { updateDone(); };
    try {
        takeRunSettings();
        lockButtons();
        createHttp();
        checkFiles();
        updateFiles();
        unlockButtons();
        fillProgress();
        releaseResources();
    } catch (const core::TrustRefused& refused) {
        closeRefused(refused);
    } catch (...) {
        closeWithGeneralError();
    }
}

void ThreadForDownLoad::takeRunSettings() {
    run_.url = state_.getURL();
    run_.serverNum = state_.serverNum.load();
    run_.quickCheck = state_.criticalCheck.load();
    run_.hosts = state_.hosts;
    run_.clientDir = fs::current_path();
    run_.trust = core::trustSettingsFor(state_.trustRootKeyHex, run_.hosts.downloadHost);
}

void ThreadForDownLoad::closeWithGeneralError() {
    outcome_ = Terminated() ? UpdateOutcome::Cancelled : UpdateOutcome::Failed;
    try {
        setStatusText("Ошибка, пожайлуйста попробуйте позже!", "Error, please try late again");
        fillProgress();
    } catch (...) {
        // The window could not show the error; the run still ends cleanly.
    }
    releaseResources();
}

void ThreadForDownLoad::closeRefused(const core::TrustRefused& refused) {
    platform::logFailure({"check the release manifest", {}, "http://" + run_.hosts.downloadHost + "/", 0, 0, refused.what()});
    if (!refused.expired) {
        closeWithGeneralError();
        return;
    }
    outcome_ = UpdateOutcome::Failed;
    try {
        setStatusText(core::updateInformationOutOfDateRussian, core::updateInformationOutOfDateEnglish);
        fillProgress();
    } catch (...) {
        // The window could not show the text; the run still ends cleanly.
    }
    releaseResources();
}

void ThreadForDownLoad::releaseResources() {
    trusted_.reset();
    for (core::TextList* list : {&listF, &ListWithNormalF, &ListWithCriticalF, &ListWithCustom1, &ListWithCustom2,
                           &ListWithCustom3, &ListWithCustomFiles})
        core::TextList().swap(*list);
    std::vector<UpdateEntry>().swap(ListWithUpdate);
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
    if (run_.trust) trusted_ = core::TrustedRelease::establish(*http, *run_.trust);
    fetchLists();
    totalprogressV = fullWidth / static_cast<double>(listF.size());
    setStatusText("Идет проверка файлов, пожалуйста подождите!", "Scan of files, please wait");
    core::PatchSections sections = core::cutPatchList(listF);
    ListWithCriticalF = std::move(sections.critical);
    ListWithNormalF = std::move(sections.normal);
    const ScanHooks hooks{[this] { return Terminated(); }, [this] { stepTotalProgress(); }};
    ListWithUpdate = scanEntries(run_.quickCheck ? ListWithCriticalF : ListWithNormalF, run_.clientDir,
                                 run_.quickCheck, hooks);
}

// An error status ends the fetches there and the run goes on with what came;
// any other failure leaves for the general error.
void ThreadForDownLoad::fetchLists() {
    try {
        const std::string listUrl = run_.url + "/" + std::string(core::patchListName);
        listF = core::splitTextIntoLines(trusted_ ? trusted_->fetchText(*http, listUrl) : fetchText(listUrl));
        ListWithCustom1 = core::splitTextIntoLines(fetchText(run_.hosts.customListUrl(1)));
        ListWithCustom2 = core::splitTextIntoLines(fetchText(run_.hosts.customListUrl(2)));
        ListWithCustom3 = core::splitTextIntoLines(fetchText(run_.hosts.customListUrl(3)));
    } catch (const platform::HttpProtocolError&) {
        setStatusText("Произошла ошибка, попробуйте позже.", "An error occurred, try again later.");
    }
}

std::string ThreadForDownLoad::fetchText(const std::string& url) {
    return http->Get(url);
}

void ThreadForDownLoad::updateFiles() {
    const auto count = static_cast<std::int32_t>(ListWithUpdate.size());
    if (count == 0) {
        outcome_ = Terminated() ? UpdateOutcome::Cancelled : UpdateOutcome::UpToDate;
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
            stepTotalProgress();
            currentFiles = i + 1;
            showFileCount();
        }
        outcome_ = Terminated()       ? UpdateOutcome::Cancelled
                   : failedFiles_ > 0 ? UpdateOutcome::Failed
                                      : UpdateOutcome::Updated;
    }
    finishRun();
}

// The closing status: the text of code 4, 6 or 7, or the general error when
// a file could not be installed.
void ThreadForDownLoad::finishRun() {
    if (outcome_ == UpdateOutcome::Failed) {
        setStatusText("Ошибка, пожайлуйста попробуйте позже!", "Error, please try late again");
        return;
    }
    state_.setStatus(outcome_ == UpdateOutcome::Cancelled ? core::statusCanceledUpdates
                     : outcome_ == UpdateOutcome::Updated ? core::statusAllFilesUpdated
                                                          : core::statusPatchUpToDate);
    showStatus();
    refreshStatus();
}

// One outdated file: only an entry that names a file inside the client
// directory and carries a well-formed digest is fetched and installed.
bool ThreadForDownLoad::updateFile(const UpdateEntry& entry) {
    const auto expected = parseDigestText(entry.digest);
    if (!expected || !core::localPathFor(run_.clientDir, entry.path)) return false;
    if (!downloadFile(*http, run_.url + entry.path + ".zip", entry.path)) return false;
    return unpackFile(entry.path, entry.path, *expected);
}

bool ThreadForDownLoad::downloadFile(platform::HttpClient& client, const std::string& url,
                                     const std::string& relative) {
    const auto target = core::localPathFor(run_.clientDir, relative);
    const auto download = core::localPathFor(run_.clientDir, relative + ".zip");
    if (!target || !download) return false;
    try {
        fs::create_directories(target->parent_path());
        const std::string name = core::shownName(relative);
        setStatusText("Скачиваю : " + name, "Download : " + name);
        platform::FileDescriptor file(::open(download->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!file.valid()) throw std::system_error(errno, std::generic_category(), "cannot create the download");
        if (trusted_) {
            trusted_->fetchToFile(client, url, file.get());
        } else {
            client.GetToFile(url, file.get());
        }
        if (!file.close()) throw std::system_error(errno, std::generic_category(), "cannot write the download");
        return true;
    } catch (...) {
        ::unlink(download->c_str());
        return false;
    }
}

bool ThreadForDownLoad::unpackFile(const std::string& temporary, const std::string& target, const Digest& expected) {
    const auto targetPath = core::localPathFor(run_.clientDir, target);
    const auto download = core::localPathFor(run_.clientDir, temporary + ".zip");
    if (!targetPath || !download) return false;
    bool installed = false;
    try {
        const std::string name = core::shownName(target);
        setStatusText("Обновляю : " + name, "Updating : " + name);
        unpackVerified(*download, *targetPath, expected);
        installed = true;
    } catch (...) {
        // The old file stays; the run reports the failure at its end.
    }
    ::unlink(download->c_str());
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
    if (!core::isServerNumber(run_.serverNum) || !state_.RegistreU) return;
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
