#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/TrustedRelease.h"
#include "platform/FreeSpace.h"
#include "update/transfer/DiskReserve.h"
#include "update/transfer/DownloadPolicy.h"
#include "update/UnpackWindow.h"

namespace arvenhold::update {

// What an update run works with, taken on the main thread before the worker
// starts and kept by the worker to its end: a server or directory change made
// during the run cannot send it elsewhere.
struct UpdateRunSettings {
    std::string patchListUrl;    // the server's base URL, ending in "/"
    std::int32_t serverNum = 0;  // for the "lastUpdateN" time stamp
    bool quickCheck = false;     // critical files only
    std::array<std::string, 3> customListUrls;
    std::filesystem::path clientDir;
    // The same folder on the other download hosts, tried in order when the
    // ones before fail.
    std::vector<std::string> mirrorPatchListUrls;
    DownloadPolicy download;
    // The free space of the client folder's disk, which the downloads, the
    // unpacks and the streams kept for a later run leave to its reserve.
    AvailableBytes availableBytes = platform::availableDiskBytes;
    UnpackWindow window;
    // Large files with an old copy are patched from the chunks it holds
    // when their stream has a chunk index; off, every file is fetched whole.
    bool delta = true;
    // Fetches the lists and scans, then reports what each outdated file
    // would cost (UpdateObserver::wouldFetch) instead of fetching it: no
    // lock, no sweep, no stream, no time stamp; only a delta's index is
    // fetched, into a temporary that goes at once.
    bool dryRun = false;
    // Set when the launcher trusts a root key: the run believes only the
    // download host's signed release manifest; it fetches the patch list by
    // hash from that host and every stream by hash from the download hosts
    // in order (downloadHostRoots); nothing unsigned is used.
    std::optional<core::TrustSettings> trust;

    std::vector<std::string> downloadBaseUrls() const {
        std::vector<std::string> urls{patchListUrl};
        urls.insert(urls.end(), mirrorPatchListUrls.begin(), mirrorPatchListUrls.end());
        return urls;
    }
    // The root of each download host ("http://host:port/"), in the order of
    // downloadBaseUrls: by-hash paths are relative to it.
    std::vector<std::string> downloadHostRoots() const {
        std::vector<std::string> roots;
        for (const std::string& url : downloadBaseUrls()) {
            const std::size_t scheme = url.find("://");
            const std::size_t host = scheme == std::string::npos ? 0 : scheme + 3;
            roots.push_back(url.substr(0, url.find('/', host)) + "/");
        }
        return roots;
    }
};

}  // namespace arvenhold::update
