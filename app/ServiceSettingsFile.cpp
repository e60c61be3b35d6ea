#include "app/ServiceSettingsFile.h"

#include "app/QtSettingsStore.h"
#include "core/TransferRate.h"
#include "platform/ExecutableLocation.h"
#include "platform/Log.h"
#include "platform/SettingsFolder.h"

#include <optional>
#include <system_error>

namespace arvenhold::app {
namespace {

void override(QtSettingsStore& file, const char* key, std::string& host) {
    // The empty default makes a missing key and an empty value the same case: the host stays.
    std::string value = file.ReadString("Service", key, "");
    if (!value.empty()) host = value;
}

// The file's MaxRate; nothing when the file or the key is missing. A text
// that is no rate is logged and counts as no cap (0).
std::optional<std::int64_t> namedDownloadRate(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const std::string text =
        QtSettingsStore::openIniFile(QString::fromStdString(file.string()))->ReadString("Network", "MaxRate", "");
    if (text.empty()) return std::nullopt;
    if (const auto rate = core::parseTransferRate(text)) return *rate;
    platform::logFailure({"reading the download rate limit", file.string(), {}, 0, 0, "not a rate: " + text});
    return 0;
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

core::ServiceHosts applyServiceSettingsFiles(core::ServiceHosts hosts,
                                             const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) hosts = applyServiceSettingsFile(std::move(hosts), file);
    return hosts;
}

std::int64_t maxDownloadRate(const std::filesystem::path& file) { return namedDownloadRate(file).value_or(0); }

std::int64_t maxDownloadRate(const std::vector<std::filesystem::path>& files) {
    std::int64_t rate = 0;
    for (const auto& file : files)
        if (const auto named = namedDownloadRate(file)) rate = *named;
    return rate;
}

std::filesystem::path serviceSettingsFileBesideExecutable() {
    try {
        return platform::executableDirectory() / "Arvenhold.ini";
    } catch (const std::exception&) {
        // An empty path is no regular file, so both readers then fall back to their defaults.
        return {};
    }
}

std::vector<std::filesystem::path> serviceSettingsFiles() {
    std::vector<std::filesystem::path> files;
    if (const auto machine = platform::systemSettingsFolder(); !machine.empty())
        files.push_back(machine / "Arvenhold.ini");
    if (auto beside = serviceSettingsFileBesideExecutable(); !beside.empty()) files.push_back(std::move(beside));
    files.push_back(platform::userSettingsFolder() / "Arvenhold.ini");
    return files;
}

}  // namespace arvenhold::app
