#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace arvenhold::update {

// What an update run works with, taken on the main thread before the worker
// starts and kept by the worker to its end: a server or directory change made
// during the run cannot send it elsewhere.
struct UpdateRunSettings {
    std::string patchListUrl;                // the server's base URL, ending in "/"
    std::int32_t serverNum = 0;              // for the "lastUpdateN" time stamp
    bool quickCheck = false;                 // critical files only
    std::array<std::string, 3> customListUrls;
    std::filesystem::path clientDir;
};

}  // namespace arvenhold::update
