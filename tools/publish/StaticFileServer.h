#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/publish/BoundedHttpServer.h"

namespace arvenhold::publish {

// Maps a decoded URL path to a regular file below `root` (a canonical
// path). Empty segments are dropped, as web servers merge doubled slashes
// (the launcher asks for /patchlist_1//patchlist.patchl). A path with a "."
// or ".." segment, a backslash or a NUL, one that names a folder, a missing
// file or a half-written temporary file, one whose canonical form (with
// every symlink resolved) leaves `root`, and one in the folder where `build`
// keeps its state, maps to nothing.
std::optional<std::filesystem::path> resolveRequestPath(const std::filesystem::path& root, std::string_view urlPath);

// Serves the published tree over HTTP: GET and HEAD of files only (other
// methods 405, folders and anything outside the tree 404), a
// Content-Length on every answer, an ETag naming the file's version, single
// byte ranges (206, 416) unless an If-Range names another version; a Range
// header that is not one byte range is ignored (200 with the whole file).
// Connections keep to `limits`. Construct, bind and run on one thread; stop()
// from any thread. bind() throws std::runtime_error when it cannot listen.
class StaticFileServer {
public:
    explicit StaticFileServer(const std::filesystem::path& root, const ConnectionLimits& limits = {});
    ~StaticFileServer();
    StaticFileServer(const StaticFileServer&) = delete;
    StaticFileServer& operator=(const StaticFileServer&) = delete;

    // Binds to the address and port (0: any free port); returns the port.
    int bind(const std::string& address, int port);
    void run();  // serves until stop()
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arvenhold::publish
