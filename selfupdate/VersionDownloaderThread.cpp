#include "selfupdate/VersionDownloaderThread.h"

#include "platform/File.h"
#include "platform/Log.h"
#include "selfupdate/InstallDirectory.h"
#include "selfupdate/RestartScript.h"
#include "selfupdate/SelfUpdatePolicy.h"
#include "selfupdate/SuccessorFile.h"
#include "selfupdate/SuccessorSignature.h"
#include "core/FetchLimits.h"
#include "core/PublishedNames.h"
#include "core/Sha256.h"
#include "core/VersionOrder.h"
#include "core/VersionText.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace arvenhold::selfupdate {
namespace {

// A signature is 64 bytes; a longer answer is cut off early instead of
// being held in memory.
constexpr std::size_t signatureLimit = 64;

// Byte counts of 2 GiB and more lie beyond the 32-bit fields.
std::int32_t announcedSize(std::int64_t count) {
    // Zero stands for no usable size: -1 and 3000000000 both give 0, and httpWork then posts no
    // progress.
    return count > 0 && count <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(count) : 0;
}

// A large count is capped instead of dropped: 3000000000 becomes 2147483647.
std::int32_t receivedSize(std::int64_t count) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// Inside a catch block: logs the failure being handled.
void logCaught(const char* what, const std::filesystem::path& file, const std::string& url) {
    platform::logCurrentException(what, file.string(), url);
}

}  // namespace

VersionDownloader::VersionDownloader(platform::MainThread& mainThread, const core::ServiceHosts& hosts,
                                     VersionObserver& observer, SelfUpdateSettings settings)
    : WorkerThread(mainThread),
      observer_(observer),
      settings_(std::move(settings)),
      candidates_(hosts.eachDownloadHost()),
      versionUrl_(hosts.versionUrl()),
      newVersionURL(hosts.successorUrl()),
      trust_(core::trustSettingsFor(settings_.rootKeyHex, hosts.downloadHost)),
      trusted_(trust_ ? settings_.believedRelease : std::nullopt),
      disconnectOnStop_(stopToken(), [this] { http.disconnect(); }) {}

VersionDownloader::~VersionDownloader() = default;

void VersionDownloader::Execute() {
    directory_ = settings_.installDirectory.empty() ? launcherDirectory() : settings_.installDirectory;

    bool successorFailed = false;
    if (checkVersion()) {
        if (fetchSuccessor() && handOver()) return;  // the window is closing: nothing more to show
        successorFailed = true;
    }
    http.release();
    try {
        if (!versionFetchFailed_ && !successorFailed) report(&VersionObserver::versionChecked);
    } catch (...) {
        logCaught("showing the version check's end", {}, {});
    }
    // Posted without waiting, as the bar steps.
    mainThread().post([&observer = observer_] { observer.progressFilled(); });
}

// From the first download host that answers; a cancel stops at once. When
// none answers, the first host's failure is thrown.
std::string VersionDownloader::fetchVersionText() {
    std::exception_ptr first;
    for (const core::ServiceHosts& candidate : candidates_) {
        try {
            std::string text = http->Get(candidate.versionUrl(), core::versionTextMaxBytes);
            // The successor and its signature must come from the host whose version text was
            // believed, so both addresses move together.
            versionUrl_ = candidate.versionUrl();
            newVersionURL = candidate.successorUrl();
            return text;
        } catch (...) {
            // After a cancel the failure says nothing about the host, and trying the next one
            // would only delay the end.
            if (Terminated()) throw;
            logCaught("version fetch", {}, candidate.versionUrl());
            if (!first) first = std::current_exception();
        }
    }
    std::rethrow_exception(first);
}

bool VersionDownloader::checkVersion() {
    try {
        createHttp();
        http->setConnectTimeoutMs(timeoutMs);
        http->setReadTimeoutMs(timeoutMs);
        report(&VersionObserver::versionChecking);
        // Signed: the manifest names the published launcher, from the
        // configured download host only.
        if (trust_ && !trusted_) trusted_ = core::TrustedRelease::establish(*http, *trust_);
        // When the manifest lists no newer launcher, the version stays empty, which
        // publishesNewerVersion takes as nothing to install.
        UpdaterVersion =
            trusted_ ? trusted_->newerSuccessor(settings_.currentVersion).value_or(core::ManifestLauncher{}).version
                     : fetchVersionText();
    } catch (...) {
        reportFetchFailure();
    }
    // Done before the early return, so that a failed or cancelled check also clears the old
    // script.
    removeLeftoverRestartScript(directory_);
    if (versionFetchFailed_ || Terminated()) return false;

    const std::string published = core::normalizedVersionText(UpdaterVersion);
    // The folder is tested only once there is something to install, so a refusal is not logged on
    // starts without a new version.
    if (!publishesNewerVersion() || !maySelfReplace(directory_, settings_.packaged)) return false;
    if (!isUsablePublicKey(successorKeyHex())) {
        platform::logLine(platform::LogLevel::Warning, "version " + published +
                                                           " is published, but this launcher has no release key built "
                                                           "in to check a successor with; nothing is downloaded");
        return false;
    }
    // A failure to show the event does not stop the download.
    try {
        report(&VersionObserver::successorFound);
    } catch (...) {
        logCaught("showing the successor", {}, versionUrl_);
    }
    return true;
}

void VersionDownloader::reportFetchFailure() {
    logCaught("version fetch", {}, versionUrl_);
    // Set before anything is reported, so it holds even if the observer throws.
    versionFetchFailed_ = true;
    bool expired = false;
    try {
        // Brings back the exception that checkVersion is still handling, to tell its type. Outside
        // a catch block this would end the program.
        throw;
    } catch (const core::TrustRefused& refused) {
        expired = refused.expired;
    } catch (...) {
    }
    try {
        report(expired ? &VersionObserver::updateInformationExpired : &VersionObserver::versionUnavailable);
    } catch (...) {
        logCaught("showing the version fetch failure", {}, versionUrl_);
    }
}

bool VersionDownloader::publishesNewerVersion() const {
    const std::string published = core::normalizedVersionText(UpdaterVersion);
    if (trusted_) return !published.empty();  // only a listed newer launcher gave a version
    // In order, as the signed path compares: an older release, signed as it
    // is, replayed by a host would otherwise take the launcher back.
    if (!published.empty() && !core::compareVersions(published, settings_.currentVersion)) {
        platform::logLine(platform::LogLevel::Warning, "the published version text \"" + published +
                                                           "\" or this launcher's \"" + settings_.currentVersion +
                                                           "\" is not numbers joined by dots; nothing is downloaded");
    }
    return core::isNewerVersion(published, settings_.currentVersion);
}

std::string VersionDownloader::successorKeyHex() const {
    if (!trusted_) return settings_.publicKeyHex;
    return core::lowerHex(trusted_->successorKey().data(), trusted_->successorKey().size());
}

// Downloads the successor beside the executable and keeps it only when its
// signature holds. An unverified or partial file is deleted; a file of that
// name that this run did not create (say, a directory) is left alone.
bool VersionDownloader::fetchSuccessor() {
    const std::filesystem::path file = directory_ / core::successorName;
    bool created = false;
    bool verified = false;
    std::string url = newVersionURL;
    core::Sha256 hash;
    std::uint64_t received = 0;
    try {
        {
            const std::uint64_t listedBytes =
                trusted_ ? trusted_->manifest().launcher->bytes : settings_.successorMaxBytes;
            SuccessorFile out(file, std::min(settings_.successorMaxBytes, listedBytes));
            created = true;
            http->Get(url, [&out, &hash, &received](const char* data, std::size_t size) {
                out.write(data, size);
                hash.update(std::string_view(data, size));
                received += size;
            });
        }
        if (trusted_) trusted_->checkSuccessorContent(received, hash.finishHex());
        url = newVersionURL + std::string(core::signatureSuffix);
        const std::string signature = fetchSignature();
        verified = hasValidSignature(file, signature, successorKeyHex());
        if (!verified)
            platform::logFailure(
                {"successor signature check", file.string(), url, 0, 0, "the signature does not hold"});
    } catch (...) {
        logCaught("successor download", file, url);
    }
    http.release();
    if (created && !verified) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return verified && !Terminated();
}

// The detached signature published next to the successor.
std::string VersionDownloader::fetchSignature() {
    std::string signature;
    http->Get(newVersionURL + std::string(core::signatureSuffix), [&signature](const char* data, std::size_t size) {
        // Tested before appending, so 64 bytes pass and a 65th breaks off the transfer. A shorter
        // signature passes here and is refused by hasValidSignature.
        if (signature.size() + size > signatureLimit) throw std::length_error("the signature is too long");
        signature.append(data, size);
    });
    return signature;
}

// Runs runInstaller on the main thread; false when it failed there.
bool VersionDownloader::handOver() {
    try {
        Synchronize([this] { runInstaller(); });
        return true;
    } catch (...) {
        logCaught("restart script hand-over", directory_, {});
        return false;
    }
}

void VersionDownloader::runInstaller() {
    observer_.restarting();
    const std::filesystem::path script = writeRestartScript(
        directory_, static_cast<std::int64_t>(platform::currentProcessId()), settings_.startDirectory);
    if (!observer_.startRestartScript(script, directory_)) throw std::runtime_error("the restart script did not start");
    observer_.closeMainWindow();
}

void VersionDownloader::createHttp() {
    http.create({[this](std::int64_t expected) { httpWorkBegin(expected); },
                 [this](std::int64_t received) { httpWork(received); }, [this] { httpWorkEnd(); }});
}

void VersionDownloader::httpWorkBegin(std::int64_t expected) {
    report(&VersionObserver::fileProgressReset);
    filesize = announcedSize(expected);
}

void VersionDownloader::httpWork(std::int64_t received) {
    nowsize = receivedSize(received);
    if (filesize == 0) return;
    // The numbers are copied because the main thread reads them later, when the worker may have
    // changed them. The worker itself is not captured; the observer must outlive the posted call.
    mainThread().post([&observer = observer_, received = nowsize, announced = filesize] {
        observer.transferProgress(received, announced);
    });
}

// The bar already shows every byte that arrived.
void VersionDownloader::httpWorkEnd() {}

void VersionDownloader::report(void (VersionObserver::*event)()) {
    // Waits for the main thread, so the worker goes on only after the event was handled.
    Synchronize([this, event] { (observer_.*event)(); });
}

}  // namespace arvenhold::selfupdate
