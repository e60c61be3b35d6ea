/*
 * Fetches the server list at start-up, by one of two routes that the presence of trust settings
 * selects. The unsigned route tries the download hosts in turn, while the signed one first
 * establishes a release and reads the list through it. Both set up their HTTP clients alike and
 * return the same structure.
 */
#include "core/ServerListFetch.h"

#include "arvenhold/BuildSettings.h"
#include "core/FetchLimits.h"
#include "core/ServerList.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

namespace arvenhold::core {
namespace {

void setUpStartUpClient(platform::HttpClient& http) {
    http.setConnectTimeoutMs(serverListTimeoutMs);
    http.setReadTimeoutMs(serverListTimeoutMs);
    http.setUserAgent(build::userAgent);
}

FetchedServerList fetchUnsigned(const ServiceHosts& hosts) {
    const std::vector<ServiceHosts> candidates = hosts.eachDownloadHost();
    for (std::size_t i = 0;; ++i) {
        try {
            platform::HttpClient http;
            setUpStartUpClient(http);
            return {serverListLines(http.Get(candidates[i].serverListUrl(), serverListMaxBytes)), false, {}};
        } catch (const std::exception&) {
            // The loop has no bound of its own: it ends with the first answer or by rethrowing the
            // last host's failure. With three hosts, failures at i = 0 and 1 are logged and the
            // one at i = 2 reaches the caller.
            if (i + 1 == candidates.size()) throw;
            platform::logCurrentException("server list fetch", {}, candidates[i].serverListUrl());
        }
    }
}

FetchedServerList fetchSigned(const ServiceHosts& hosts, const TrustSettings& trust) {
    platform::HttpClient http;
    setUpStartUpClient(http);
    ReadableRelease believed = TrustedRelease::establishForReading(http, trust);
    FetchedServerList fetched;
    // The text is fetched through the release before that release is moved into the result below.
    fetched.lines = serverListLines(believed.release.fetchText(http, hosts.serverListUrl(), serverListMaxBytes));
    fetched.expired = believed.expired;
    if (believed.expired) {
        platform::logLine(platform::LogLevel::Warning,
                          "the release manifest of " + trust.origin +
                              " has expired; its server list is shown, nothing is installed from it");
    } else {
        // Handed on only when unexpired, so a caller that finds a release here may install from
        // it.
        fetched.release = std::move(believed.release);
    }
    return fetched;
}

}  // namespace

FetchedServerList fetchServerList(const ServiceHosts& hosts, const std::optional<TrustSettings>& trust) {
    return trust ? fetchSigned(hosts, *trust) : fetchUnsigned(hosts);
}

}  // namespace arvenhold::core
