#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace arvenhold::core {

// Where the client of a server goes when no client folder was ever stored
// for it. A launcher that sits in its game folder, and so is started from
// there, takes the working directory. A launcher installed apart from the
// game (a package, an install prefix, started from a menu whose working
// directory is the home folder) gives the server a folder of its own below
// the user's data folder, made when an update run first needs it. No update
// run ever goes into the home folder itself or into the folder of a launcher
// installed apart. Any thread; nothing here throws.
struct ClientFolderRules {
    // The folder that holds the servers' own client folders; empty when the
    // launcher sits in its game folder and keeps the working directory.
    std::filesystem::path ownFoldersRoot;
    // Folders that no update run may use as its client folder.
    std::vector<std::filesystem::path> forbidden;
};

// The rules for a launcher whose executable lies in `executableFolder`,
// started in `workingDirectory`, for a user with `home` and `dataFolder`
// (either may be empty when unknown).
ClientFolderRules clientFolderRules(const std::filesystem::path& workingDirectory,
                                    const std::filesystem::path& executableFolder, const std::filesystem::path& home,
                                    const std::filesystem::path& dataFolder);

// The name of server `server`'s own client folder: its name from the server
// list made into one plain folder name (separators, characters Windows
// forbids and control characters become "_", leading and trailing blanks
// and dots go, at most 64 bytes), or its number when nothing usable is left.
std::string ownClientFolderName(std::int32_t server, std::string_view serverName);

// Whether `folder` is one of `forbidden`: the same folder on the disk, or
// the same path once made absolute and normal where it does not exist.
bool isForbiddenClientFolder(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& forbidden);

}  // namespace arvenhold::core
