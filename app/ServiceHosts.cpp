/*
 * Supplies the build's host names and joins them with fixed paths into http addresses.
 */
#include "app/ServiceHosts.h"

#include "arvenhold/BuildSettings.h"

namespace arvenhold::app {

ServiceHosts ServiceHosts::fromBuild() {
    return {build::downloadHost, build::customListHost, build::webHost};
}

std::string ServiceHosts::patchListBaseUrl(int server) const {
    // A number outside 1 to 4 gives an empty string instead of an address.
    if (server < 1 || server > 4) return {};
    return "http://" + downloadHost + "/patchlist_" + std::to_string(server) + "/";
}

std::string ServiceHosts::customListUrl(int list) const {
    return "http://" + customListHost + "/custom_patchlist" + std::to_string(list) + "/list.patchl";
}

}  // namespace arvenhold::app
