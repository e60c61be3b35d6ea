/*
 * Builds the URLs of the services from host names. The download host can be replaced at run time
 * together with its mirrors, while the host of the custom lists is not touched by that. Callers
 * that need to fall back get either one base URL for each mirror or, from eachDownloadHost, whole
 * copies on which the ordinary URL methods work.
 */
#include "core/ServiceHosts.h"

#include "arvenhold/BuildSettings.h"
#include "core/PublishedNames.h"
#include "core/ServerList.h"

#include <algorithm>

namespace arvenhold::core {

ServiceHosts ServiceHosts::fromBuild() { return {build::downloadHost, build::customListHost, build::webHost, {}}; }

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // For two blanks and "abc", first is 2 and last is 4, so the length is 4 - 2 + 1 = 3.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string urlOn(const std::string& host, std::string_view path) { return "http://" + host + "/" + std::string(path); }

}  // namespace

std::string ServiceHosts::serverListUrl() const { return urlOn(downloadHost, serverListName); }

std::string ServiceHosts::versionUrl() const { return urlOn(downloadHost, versionTextName); }

std::string ServiceHosts::successorUrl() const { return urlOn(downloadHost, successorName); }

std::string ServiceHosts::patchListBaseUrl(int server) const {
    // A number outside the servers gives an empty string instead of a URL.
    if (!isServerNumber(server)) return {};
    return urlOn(downloadHost, patchListFolder(server) + "/");
}

std::vector<std::string> ServiceHosts::mirrorPatchListBaseUrls(int server) const {
    std::vector<std::string> urls;
    if (!isServerNumber(server)) return urls;
    for (const std::string& host : mirrorDownloadHosts) urls.push_back(urlOn(host, patchListFolder(server) + "/"));
    return urls;
}

std::vector<ServiceHosts> ServiceHosts::eachDownloadHost() const {
    std::vector<ServiceHosts> each{*this};
    for (const std::string& host : mirrorDownloadHosts) {
        each.push_back(*this);
        // Only the download host differs in a copy; it keeps the mirror list and the other hosts.
        each.back().downloadHost = host;
    }
    return each;
}

void ServiceHosts::setDownloadHosts(std::string_view commaSeparated) {
    std::vector<std::string> hosts;
    while (!commaSeparated.empty()) {
        // Without a further comma, find gives npos and min turns it into the rest of the text. The
        // same clamp below stops the removal from going past the end. "a, ,b" gives "a", "" and
        // "b", and the overload for lists drops the empty one.
        const auto comma = std::min(commaSeparated.find(','), commaSeparated.size());
        hosts.emplace_back(trimmed(commaSeparated.substr(0, comma)));
        commaSeparated.remove_prefix(std::min(comma + 1, commaSeparated.size()));
    }
    setDownloadHosts(hosts);
}

void ServiceHosts::setDownloadHosts(const std::vector<std::string>& hosts) {
    std::vector<std::string> named;
    for (const std::string& host : hosts)
        if (!host.empty()) named.push_back(host);
    // A list with no names in it leaves the present hosts in force.
    if (named.empty()) return;
    downloadHost = named.front();
    // Earlier mirrors are replaced, not added to, so naming a single host leaves no mirrors.
    mirrorDownloadHosts.assign(named.begin() + 1, named.end());
}

std::string ServiceHosts::customListUrl(int list) const { return urlOn(customListHost, customListPath(list)); }

}  // namespace arvenhold::core
