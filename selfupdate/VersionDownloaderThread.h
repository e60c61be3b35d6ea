#pragma once

#include "core/LauncherState.h"
#include "core/ProgressBarWidth.h"
#include "core/TrustedRelease.h"
#include "platform/HttpClient.h"
#include "platform/WorkerThread.h"
#include "selfupdate/SelfUpdateSettings.h"
#include "selfupdate/VersionView.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace arvenhold::selfupdate {

// The launcher's version check, run once per start on a worker thread.
// It fetches the published version text and, when it differs from the
// launcher's own, downloads the successor and its Ed25519 signature beside
// the executable, accepts the successor only when the signature holds, then
// (on the main thread) writes the restart script, starts it and closes the
// window. Every outcome ends with `canUpdate` true again and showError.
//
// Create it with `new` and Start() it with `canUpdate` false; it frees
// itself after its end handler.
class VersionDownloader : public platform::WorkerThread {
public:
    VersionDownloader(platform::MainThread& mainThread, core::LauncherState& state, VersionView& view,
                      SelfUpdateSettings settings = {});
    ~VersionDownloader() override;

    // The width of a full progress bar in pixels.
    static constexpr float fullBarWidth = core::progressBarFullWidth;
    static constexpr long timeoutMs = 20000;

protected:
    void Execute() override;

private:
    bool checkVersion();
    bool hasNewerVersion() const;
    void showRefusal(const core::TrustRefused& refused);
    bool isTrustedSuccessor(const std::filesystem::path& file, const std::string& signature) const;
    bool fetchSuccessor();
    std::string fetchSignature();
    bool handOver();
    void runInstaller();
    void createHttp();
    void httpWorkBegin(std::int64_t expected);
    void httpWork(std::int64_t received);
    void httpWorkEnd();
    void refreshStatus();
    void resetFileProgress();
    void versionCheckDone();
    void showStatus(std::int32_t code);
    void fillBars();

    core::LauncherState& state_;
    VersionView& view_;
    const SelfUpdateSettings settings_;
    const std::string versionUrl_;
    const std::string newVersionURL;
    std::filesystem::path directory_;  // fixed for the run when it starts
    bool versionFetchFailed_ = false;
    // The release manifest, when the launcher trusts a root key: the
    // successor is then taken only when listed, newer and signed by the
    // root's Successor-Key.
    std::optional<core::TrustedRelease> trusted_;

    std::string UpdaterVersion;
    std::unique_ptr<platform::HttpClient> http;
    std::int32_t filesize = 0;
    std::int32_t nowsize = 0;
};

}  // namespace arvenhold::selfupdate
