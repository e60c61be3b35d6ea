#include "app/ServiceSettingsFile.h"

#include "app/QtSettingsStore.h"
#include "platform/ExecutableLocation.h"

#include <system_error>

namespace arvenhold::app {
namespace {

void override(QtSettingsStore& file, const char* key, std::string& host) {
    std::string value = file.ReadString("Service", key, "");
    if (!value.empty()) host = value;
}

}  // namespace

core::ServiceHosts applyServiceSettingsFile(core::ServiceHosts hosts, const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return hosts;
    auto settings = QtSettingsStore::openIniFile(QString::fromStdString(file.string()));
    override(*settings, "DownloadHost", hosts.downloadHost);
    override(*settings, "CustomListHost", hosts.customListHost);
    override(*settings, "WebHost", hosts.webHost);
    return hosts;
}

std::filesystem::path serviceSettingsFileBesideExecutable() {
    try {
        return platform::executableDirectory() / "Arvenhold.ini";
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace arvenhold::app
