#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "update/DownloadPolicy.h"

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

    std::vector<std::string> downloadBaseUrls() const {
        std::vector<std::string> urls{patchListUrl};
        urls.insert(urls.end(), mirrorPatchListUrls.begin(), mirrorPatchListUrls.end());
        return urls;
    }
};

}  // namespace arvenhold::update
