#include "core/ServiceHosts.h"

#include "arvenhold/BuildSettings.h"
#include "core/PublishedNames.h"
#include "core/ServerList.h"

namespace arvenhold::core {

ServiceHosts ServiceHosts::fromBuild() {
    return {build::downloadHost, build::customListHost, build::webHost};
}

namespace {

std::string urlOn(const std::string& host, std::string_view path) { return "http://" + host + "/" + std::string(path); }

}  // namespace

std::string ServiceHosts::serverListUrl() const { return urlOn(downloadHost, serverListName); }

std::string ServiceHosts::versionUrl() const { return urlOn(downloadHost, versionTextName); }

std::string ServiceHosts::successorUrl() const { return urlOn(downloadHost, successorName); }

std::string ServiceHosts::patchListBaseUrl(int server) const {
    if (!isServerNumber(server)) return {};
    return urlOn(downloadHost, patchListFolder(server) + "/");
}

std::string ServiceHosts::customListUrl(int list) const { return urlOn(customListHost, customListPath(list)); }

}  // namespace arvenhold::core
