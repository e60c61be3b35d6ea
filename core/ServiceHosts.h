#pragma once

#include <string>

namespace arvenhold::core {

// The hosts the launcher talks to, each "name" or "name:port". They come from
// the build settings; the launcher's Arvenhold.ini and the tools' options may
// replace them at run time.
struct ServiceHosts {
    std::string downloadHost;
    std::string customListHost;
    std::string webHost;

    static ServiceHosts fromBuild();

    std::string serverListUrl() const;
    std::string versionUrl() const;
    std::string successorUrl() const;
    // The patch list base URL of servers 1 to 4; empty for any other number.
    std::string patchListBaseUrl(int server) const;
    // The custom list 1 to customListCount.
    std::string customListUrl(int list) const;
};

}  // namespace arvenhold::core
