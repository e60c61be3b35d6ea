#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace arvenhold::publish {

// What one stat tells about a file: enough to notice that it was written or
// replaced since, without reading it.
struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;  // last modification, nanoseconds since 1970
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

struct ClientFile {
    std::string relative;          // below the client folder, forward slashes, no leading slash
    std::filesystem::path source;  // where to read it (a symlink's target is read through the link)
    FileStamp stamp;               // of `source`, taken when the folder was listed
};

struct ClientTree {
    std::vector<ClientFile> files;      // sorted by `relative`, byte order
    std::vector<std::string> problems;  // entries that cannot be published, one message each
};

// Lists every regular file below `root`. Symlinks are followed when they
// stay inside `root`; one that points outside it, dangles or loops back to
// a folder above itself is a problem, and so is any other kind of entry
// (sockets, devices, pipes).
ClientTree scanClientTree(const std::filesystem::path& root);

}  // namespace arvenhold::publish
