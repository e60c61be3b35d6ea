#pragma once

#include "core/ServiceHosts.h"
#include "core/TrustedRelease.h"
#include "platform/WorkerHttp.h"
#include "platform/WorkerThread.h"
#include "selfupdate/SelfUpdateSettings.h"
#include "selfupdate/VersionObserver.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace arvenhold::selfupdate {

// The launcher's version check, run once per start on a worker thread.
// It fetches the published version text and, when it names a higher version
// than the launcher's own (core/VersionOrder.h), downloads the successor and its Ed25519 signature beside
// the executable, accepts the successor only when the signature holds, then
// (on the main thread) writes the restart script, starts it and asks the
// window to close. It reports through `VersionObserver`. With a root key
// (SelfUpdateSettings::rootKeyHex) it asks the download host's signed release
// manifest instead of the version text; a refused manifest is reported as an
// unavailable version, an expired one as expired update information.
//
// The addresses are taken from `hosts` when the worker is made (main
// thread). Its owner (platform::RunOwner) starts it, may cancel it with
// Terminate() (which also ends the transfer under way; a successor that was
// not verified is deleted) and destroys it once it has finished. Every
// failure is caught inside and logged.
class VersionDownloader final : public platform::WorkerThread {
public:
    VersionDownloader(platform::MainThread& mainThread, const core::ServiceHosts& hosts, VersionObserver& observer,
                      SelfUpdateSettings settings = {});
    ~VersionDownloader() override;

    static constexpr long timeoutMs = 20000;

protected:
    void Execute() override;

private:
    bool checkVersion();
    // Inside the catch block of a failed version fetch: logs it and reports
    // it, the expired manifest with its own event.
    void reportFetchFailure();
    // Whether the published launcher is one to install: listed in the
    // manifest with a greater version, or (unsigned) another version text.
    bool publishesNewerVersion() const;
    // The successor key: the trusted root's, or the one built in.
    std::string successorKeyHex() const;
    bool fetchSuccessor();
    std::string fetchSignature();
    bool handOver();
    void runInstaller();
    void createHttp();
    void httpWorkBegin(std::int64_t expected);
    void httpWork(std::int64_t received);
    void httpWorkEnd();
    void report(void (VersionObserver::*event)());
    std::string fetchVersionText();

    VersionObserver& observer_;
    const SelfUpdateSettings settings_;
    // The download hosts in order; the one that answers the version text
    // also serves the successor.
    const std::vector<core::ServiceHosts> candidates_;
    std::string versionUrl_;
    std::string newVersionURL;
    std::filesystem::path directory_;  // fixed for the run when it starts
    bool versionFetchFailed_ = false;

    std::string UpdaterVersion;
    // The trust of a signed check, taken when the worker is made.
    const std::optional<core::TrustSettings> trust_;
    // The release manifest once believed: given with the settings, or
    // established by the check.
    std::optional<core::TrustedRelease> trusted_;
    platform::WorkerHttp http;
    std::int32_t filesize = 0;
    std::int32_t nowsize = 0;

    // Last: gone before anything it touches.
    std::stop_callback<std::function<void()>> disconnectOnStop_;
};

}  // namespace arvenhold::selfupdate
