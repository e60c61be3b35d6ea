#pragma once

#include "core/LauncherState.h"
#include "core/ServiceHosts.h"
#include "platform/HttpClient.h"
#include "platform/WorkerThread.h"
#include "update/FileScan.h"
#include "update/LocalDateTime.h"
#include "core/TextList.h"
#include "update/UpdateView.h"
#include "update/md5.h"
#include "core/StatusTexts.h"
#include "core/TrustedRelease.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace arvenhold::update {

// How an update run ended.
enum class UpdateOutcome {
    UpToDate,   // nothing to fetch (code 7)
    Updated,    // every outdated file was fetched and installed (code 4)
    Cancelled,  // the stop flag ended it (code 6)
    Failed,     // the general error, or a file that could not be installed
};

// The worker of one update run: fetches the selected server's patch list,
// scans the client directory, fetches, unpacks and verifies every outdated
// file. Create it with `new` and Start() it; it frees itself on the main
// thread after its end handler. Every change of the window is a step on the
// main thread through `UpdateView`.
//
// A run keeps the patch list URL, the server number, the kind of check and
// the client directory (the current directory) it started with.
class ThreadForDownLoad : public platform::WorkerThread {
public:
    ThreadForDownLoad(platform::MainThread& mainThread, core::LauncherState& state, UpdateView& view);
    ~ThreadForDownLoad() override;

    // Main thread, after the buttons are released and before the worker
    // frees itself. Set before Start().
    std::function<void(UpdateOutcome)> onRunEnded;
    // The moment of a finished transfer and its text for "lastUpdateN".
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
    std::function<std::string(std::chrono::system_clock::time_point)> dateTimeText = localDateTimeText;

    // Any thread: ends the transfer under way and refuses the run's further
    // requests.
    void disconnectHttp();

    std::unique_ptr<platform::HttpClient> http;
    std::int32_t currentFiles = 0;
    std::int32_t totalFiles = 0;

protected:
    void Execute() override;
    void updateFiles();
    void createHttp();
    void checkFiles();
    // Fetches `relative` + ".zip" beside its target. False when the file could
    // not be fetched; no partial download is left behind.
    bool downloadFile(platform::HttpClient& client, const std::string& url, const std::string& relative);
    // Unpacks the fetched stream into the target when its content matches
    // `expected`; the downloaded file is removed in every case.
    bool unpackFile(const std::string& temporary, const std::string& target, const Digest& expected);

    void httpWorkBegin(std::int64_t announced);
    void httpWork(std::int64_t received);
    void httpWorkEnd();
    void updateDone();

    // Main-thread steps.
    void lockButtons();
    void unlockButtons();
    void showStatus();
    void refreshStatus();
    void showFileCount();
    void stepTotalProgress();
    void showFileProgress();
    void resetFileProgress();
    void resetTotalProgress();
    void fillProgress();

    core::TextList listF;
    std::vector<UpdateEntry> ListWithUpdate;
    core::TextList ListWithNormalF;
    core::TextList ListWithCriticalF;
    core::TextList ListWithCustom1;
    core::TextList ListWithCustom2;
    core::TextList ListWithCustom3;
    core::TextList ListWithCustomFiles;
    // Written by the worker, read by the file progress step on the main thread.
    std::atomic<double> fileprogressV{0};
    std::atomic<double> fileprogressM{0};
    double totalprogressV = 0;
    std::string status;

private:
    // What a run starts with and keeps to its end.
    struct RunSettings {
        std::string url;
        std::int32_t serverNum = 0;
        bool quickCheck = false;
        core::ServiceHosts hosts;
        std::filesystem::path clientDir;
        // Set when the launcher trusts a root key: nothing unsigned is used.
        std::optional<core::TrustSettings> trust;
    };

    void takeRunSettings();
    void fetchLists();
    std::string fetchText(const std::string& url);
    bool updateFile(const UpdateEntry& entry);
    void finishRun();
    void closeWithGeneralError();
    // A refused release manifest or listing: nothing more is installed; an
    // expired manifest shows its own text, any other refusal the general error.
    void closeRefused(const core::TrustRefused& refused);
    // status := the text in the current language (unchanged for any other
    // language), then showStatus.
    void setStatusText(const std::string& russian, const std::string& english);
    void releaseResources();
    void storeLastUpdateTime();

    core::LauncherState& state_;
    UpdateView& view_;
    RunSettings run_;
    // The release manifest of this run once believed; lists and streams are
    // then fetched by hash and checked against it.
    std::optional<core::TrustedRelease> trusted_;
    std::chrono::system_clock::time_point today;
    int failedFiles_ = 0;
    UpdateOutcome outcome_ = UpdateOutcome::Failed;
    std::atomic<bool> fileProgressPosted_{false};

    // Guards `http` against its release while another thread disconnects it.
    std::mutex httpLock_;
    // Set by a cancel; every later request of the run fails at once.
    std::atomic<bool> disconnectRequested_{false};
};

// Main thread: cancels a run. Sets the stop flag, disconnects the transfer
// under way and waits until the run has ended and the worker freed itself,
// serving its steps meanwhile. Any failure is ignored.
void cancelUpdateRun(ThreadForDownLoad* worker);

}  // namespace arvenhold::update
