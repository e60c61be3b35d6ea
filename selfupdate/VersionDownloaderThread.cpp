#include "selfupdate/VersionDownloaderThread.h"

#include "selfupdate/InstallDirectory.h"
#include "selfupdate/RestartScript.h"
#include "selfupdate/SuccessorFile.h"
#include "selfupdate/SuccessorSignature.h"
#include "core/PublishedNames.h"
#include "core/StatusTexts.h"
#include "core/VersionText.h"
#include "platform/Log.h"

#include <fstream>
#include <iterator>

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
    return count > 0 && count <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(count) : 0;
}

std::int32_t receivedSize(std::int64_t count) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

VersionDownloader::VersionDownloader(platform::MainThread& mainThread, core::LauncherState& state,
                                     VersionView& view, SelfUpdateSettings settings)
    : WorkerThread(mainThread),
      state_(state),
      view_(view),
      settings_(std::move(settings)),
      versionUrl_(state.hosts.versionUrl()),
      newVersionURL(state.hosts.successorUrl()) {}

VersionDownloader::~VersionDownloader() = default;

void VersionDownloader::Execute() {
    OnTerminate = [this] { versionCheckDone(); };
    directory_ = settings_.installDirectory.empty() ? launcherDirectory() : settings_.installDirectory;

    bool successorFailed = false;
    if (checkVersion()) {
        if (fetchSuccessor() && handOver()) return;  // the window is closing: nothing more to show
        successorFailed = true;
    }
    http.reset();
    if (!versionFetchFailed_ && !successorFailed) showStatus(core::statusCheckingCompleted);
    fillBars();
}

bool VersionDownloader::checkVersion() {
    try {
        createHttp();
        http->setConnectTimeoutMs(timeoutMs);
        http->setReadTimeoutMs(timeoutMs);
        showStatus(core::statusCheckingVersion);
        if (auto trust = core::trustSettingsFor(state_.trustRootKeyHex, state_.hosts.downloadHost)) {
            trusted_ = core::TrustedRelease::establish(*http, *trust);
        }
        UpdaterVersion = trusted_ ? trusted_->fetchText(*http, versionUrl_) : http->Get(versionUrl_);
    } catch (const core::TrustRefused& refused) {
        versionFetchFailed_ = true;
        showRefusal(refused);
    } catch (...) {
        versionFetchFailed_ = true;
        showStatus(core::statusVersionCheckFailed);
    }
    removeLeftoverRestartScript(directory_);
    if (versionFetchFailed_ || !hasNewerVersion()) return false;
    showStatus(core::statusWaitForSoftwareUpdate);
    state_.canUpdate.store(false);
    return true;
}

// Signed: the manifest lists a successor of a greater version. Unsigned:
// the published version text differs from the launcher's own.
bool VersionDownloader::hasNewerVersion() const {
    if (trusted_) return trusted_->newerSuccessor(settings_.currentVersion).has_value();
    const std::string published = core::normalizedVersionText(UpdaterVersion);
    return published != settings_.currentVersion && !published.empty();
}

// An expired manifest has a text of its own; any other refusal reads as a
// failed version check.
void VersionDownloader::showRefusal(const core::TrustRefused& refused) {
    platform::logFailure({"check the release manifest", {}, versionUrl_, 0, 0, refused.what()});
    if (!refused.expired) {
        showStatus(core::statusVersionCheckFailed);
        return;
    }
    const auto text = core::textInLanguage(state_.getLanguage(), core::updateInformationOutOfDateRussian,
                                           core::updateInformationOutOfDateEnglish);
    if (text) Synchronize([this, &text] { view_.setStatusText(*text); });
}

bool VersionDownloader::isTrustedSuccessor(const std::filesystem::path& file, const std::string& signature) const {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    trusted_->checkSuccessor(bytes, signature);
    return true;
}

// Downloads the successor beside the executable and keeps it only when its
// signature holds. An unverified or partial file is deleted; a file of that
// name that this run did not create (say, a directory) is left alone.
bool VersionDownloader::fetchSuccessor() {
    const std::filesystem::path file = directory_ / core::successorName;
    bool created = false;
    bool verified = false;
    try {
        {
            SuccessorFile out(file);
            created = true;
            if (trusted_) {
                trusted_->fetchToFile(*http, newVersionURL, out.fd());
            } else {
                http->GetToFile(newVersionURL, out.fd());
            }
        }
        const std::string signature = fetchSignature();
        verified = trusted_ ? isTrustedSuccessor(file, signature) : hasValidSignature(file, signature, settings_.publicKeyHex);
    } catch (...) {
        platform::Failure failure{"download the successor", file.string(), newVersionURL};
        platform::describeCurrentException(failure);
        platform::logFailure(failure);
    }
    http.reset();
    if (created && !verified) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return verified;
}

// The detached signature published next to the successor.
std::string VersionDownloader::fetchSignature() {
    std::string signature;
    http->Get(newVersionURL + std::string(core::signatureSuffix), [&signature](const char* data, std::size_t size) {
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
        return false;
    }
}

void VersionDownloader::runInstaller() {
    state_.setStatus(core::statusRestartNow);
    refreshStatus();
    const std::filesystem::path script = writeRestartScript(directory_, currentProcessId());
    if (!view_.openUoF(script.string(), directory_)) throw std::runtime_error("the restart script did not start");
    view_.closeMainWindow();
}

void VersionDownloader::createHttp() {
    http = std::make_unique<platform::HttpClient>();
    http->OnWorkBegin = [this](std::int64_t expected) { httpWorkBegin(expected); };
    http->OnWork = [this](std::int64_t received) { httpWork(received); };
    http->OnWorkEnd = [this] { httpWorkEnd(); };
}

void VersionDownloader::httpWorkBegin(std::int64_t expected) {
    Synchronize([this] { resetFileProgress(); });
    filesize = announcedSize(expected);
}

void VersionDownloader::httpWork(std::int64_t received) {
    nowsize = receivedSize(received);
    if (filesize == 0) return;
    const float width = static_cast<float>(nowsize / (filesize / static_cast<double>(fullBarWidth)));
    VersionView& view = view_;
    mainThread().post([&view, width] { view.setFileProgressWidth(width); });
}

// The bar already shows every byte that arrived.
void VersionDownloader::httpWorkEnd() {}

void VersionDownloader::refreshStatus() {
    state_.getStatus();
    view_.setStatusText(state_.msg);
}

void VersionDownloader::resetFileProgress() { view_.setFileProgressWidth(0.0f); }

void VersionDownloader::versionCheckDone() {
    state_.canUpdate.store(true);
    view_.showError();
}

void VersionDownloader::showStatus(std::int32_t code) {
    state_.setStatus(code);
    Synchronize([this] { refreshStatus(); });
}

// Posted without waiting: the worker may be gone when they run, so they hold
// only the view.
void VersionDownloader::fillBars() {
    VersionView& view = view_;
    mainThread().post([&view] {
        view.setFileProgressWidth(fullBarWidth);
        view.setTotalProgressWidth(fullBarWidth);
    });
}

}  // namespace arvenhold::selfupdate
