#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace arvenhold::core {

// The hosts the launcher talks to, each "name" or "name:port". They come from
// the build settings; the launcher's Arvenhold.ini and the tools' options may
// replace them at run time.
struct ServiceHosts {
    std::string downloadHost;
    std::string customListHost;
    std::string webHost;
    // Further download hosts holding the same files, tried in this order
    // when the ones before fail.
    std::vector<std::string> mirrorDownloadHosts;

    static ServiceHosts fromBuild();

    // "host1, host2, ...": the first becomes the download host, the others
    // its mirrors; blanks around the names and empty names are dropped. An
    // empty list changes nothing.
    void setDownloadHosts(std::string_view commaSeparated);
    void setDownloadHosts(const std::vector<std::string>& hosts);

    std::string serverListUrl() const;
    std::string versionUrl() const;
    std::string successorUrl() const;
    // The patch list base URL of servers 1 to 4; empty for any other number.
    std::string patchListBaseUrl(int server) const;
    // These hosts with each download host in turn as the download host: the
    // download host first, then its mirrors in order.
    std::vector<ServiceHosts> eachDownloadHost() const;
    // The same folder on each mirror, in order.
    std::vector<std::string> mirrorPatchListBaseUrls(int server) const;
    // The custom list 1 to customListCount.
    std::string customListUrl(int list) const;
};

}  // namespace arvenhold::core
