/*
 * Reads replacement hosts and a download rate limit from an optional INI file, opening a settings
 * store anew for each call. Both readers first test for a regular file, so without one the hosts
 * come back as passed in and the rate is 0.
 */
#include "app/ServiceSettingsFile.h"

#include "app/QtSettingsStore.h"
#include "core/TransferRate.h"
#include "platform/ExecutableLocation.h"
#include "platform/Log.h"

#include <system_error>

namespace arvenhold::app {
namespace {

void override(QtSettingsStore& file, const char* key, std::string& host) {
    // The empty default makes a missing key and an empty value the same case: the host stays.
    std::string value = file.ReadString("Service", key, "");
    if (!value.empty()) host = value;
}

}  // namespace

core::ServiceHosts applyServiceSettingsFile(core::ServiceHosts hosts, const std::filesystem::path& file) {
    std::error_code error;
    // With an error_code, a failed lookup counts as no file instead of throwing.
    if (!std::filesystem::is_regular_file(file, error)) return hosts;
    auto settings = QtSettingsStore::openIniFile(QString::fromStdString(file.string()));
    hosts.setDownloadHosts(settings->ReadString("Service", "DownloadHost", ""));
    override(*settings, "CustomListHost", hosts.customListHost);
    override(*settings, "WebHost", hosts.webHost);
    return hosts;
}

std::int64_t maxDownloadRate(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return 0;
    const std::string text =
        QtSettingsStore::openIniFile(QString::fromStdString(file.string()))->ReadString("Network", "MaxRate", "");
    if (text.empty()) return 0;
    if (const auto rate = core::parseTransferRate(text)) return *rate;
    platform::logFailure({"reading the download rate limit", file.string(), {}, 0, 0, "not a rate: " + text});
    return 0;
}

std::filesystem::path serviceSettingsFileBesideExecutable() {
    try {
        return platform::executableDirectory() / "Arvenhold.ini";
    } catch (const std::exception&) {
        // An empty path is no regular file, so both readers then fall back to their defaults.
        return {};
    }
}

}  // namespace arvenhold::app
