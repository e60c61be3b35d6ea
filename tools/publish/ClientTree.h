#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace arvenhold::publish {

struct ClientFile {
    std::string relative;            // below the client folder, forward slashes, no leading slash
    std::filesystem::path source;    // where to read it (a symlink's target is read through the link)
    std::uintmax_t size = 0;
};

struct ClientTree {
    std::vector<ClientFile> files;       // sorted by `relative`, byte order
    std::vector<std::string> problems;   // entries that cannot be published, one message each
};

// Lists every regular file below `root`. Symlinks are followed when they
// stay inside `root`; one that points outside it, dangles or loops back to
// a folder above itself is a problem, and so is any other kind of entry
// (sockets, devices, pipes).
ClientTree scanClientTree(const std::filesystem::path& root);

}  // namespace arvenhold::publish
