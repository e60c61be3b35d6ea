#include "tools/publish/StaticFileServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "tools/publish/ByteRange.h"
#include "tools/publish/DigestCache.h"
#include "tools/publish/FileHelpers.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

std::string contentTypeFor(const fs::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".txt" || extension == ".patchl") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 416:
            return "Range Not Satisfiable";
        default:
            return "Error " + std::to_string(status);
    }
}

// Ranges are answered by this server alone; the library would otherwise
// cut an answer a second time (and does not check a range against the size).
void dropLibraryRanges(const httplib::Request& req) { const_cast<httplib::Request&>(req).ranges.clear(); }

void answerText(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

void refuseMethod(const httplib::Request& req, httplib::Response& res) {
    dropLibraryRanges(req);
    res.set_header("Allow", "GET, HEAD");
    answerText(res, 405, reasonPhrase(405));
}

// Names this version of the file: a build replaces a changed stream by a new
// file (another inode), and size and modification time catch a file edited
// in place.
std::string entityTag(const struct stat& info) {
    char text[80];
    std::snprintf(text, sizeof text, "\"%llx-%llx-%llx\"", static_cast<unsigned long long>(info.st_ino),
                  static_cast<unsigned long long>(info.st_size),
                  static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ULL +
                      static_cast<unsigned long long>(info.st_mtim.tv_nsec));
    return text;
}

// The part of a file of `size` bytes that the request asks for: the whole
// file when its If-Range names another version than `tag` (an HTTP date
// never matches, as no Last-Modified is sent), else what its Range says.
RangeRequest rangeToAnswer(const httplib::Request& req, std::uint64_t size, const std::string& tag) {
    if (req.has_header("If-Range") && req.get_header_value("If-Range") != tag) return {};
    return parseRangeHeader(req.get_header_value("Range"), size);
}

void sendPart(httplib::Response& res, const std::shared_ptr<platform::FileDescriptor>& file, const ByteRange& range,
              const std::string& contentType) {
    res.set_content_provider(
        static_cast<std::size_t>(range.length), contentType,
        [file, first = range.first](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::vector<char> buffer(std::min<std::size_t>(length, 1 << 16));
            const ssize_t n = ::pread(file->get(), buffer.data(), buffer.size(), static_cast<off_t>(first + offset));
            if (n <= 0) return false;
            return sink.write(buffer.data(), static_cast<std::size_t>(n));
        });
}

}  // namespace

std::optional<fs::path> resolveRequestPath(const fs::path& root, std::string_view urlPath) {
    if (urlPath.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return std::nullopt;
    fs::path candidate = root;
    std::size_t start = 0;
    while (start < urlPath.size()) {
        std::size_t end = std::min(urlPath.find('/', start), urlPath.size());
        const std::string_view segment = urlPath.substr(start, end - start);
        if (segment == "." || segment == "..") return std::nullopt;
        if (!segment.empty()) candidate /= std::string(segment);
        start = end + 1;
    }
    std::error_code error;
    const fs::path file = fs::canonical(candidate, error);
    if (error || !isInside(file, root) || !fs::is_regular_file(file, error)) return std::nullopt;
    if (isInside(file, root / std::string(stateFolderName))) return std::nullopt;
    if (platform::isTemporaryName(candidate.filename().string())) return std::nullopt;
    return file;
}

struct StaticFileServer::Impl {
    Impl(const fs::path& tree, const ConnectionLimits& limits) : root(fs::canonical(tree)), server(limits) {
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answerFile(req, res); });
        server.Post(".*", refuseMethod);
        server.Put(".*", refuseMethod);
        server.Patch(".*", refuseMethod);
        server.Delete(".*", refuseMethod);
        server.Options(".*", refuseMethod);
        // SO_REUSEADDR only: the library's SO_REUSEPORT would let a second
        // server share a port that is already served, and half the
        // requests would go to the other one.
        server.set_socket_options([](int socket) {
            int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // The library rejects some requests before routing them (a POST
        // without a body, a method it does not know); those get the same
        // answer as the methods refused above. A Range header the library
        // cannot read it refuses with 416 before routing: this server reads
        // the header itself, and answers such a GET or HEAD as any other.
        server.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
            dropLibraryRanges(req);
            if (!res.body.empty()) return;
            if (!req.method.empty() && req.method != "GET" && req.method != "HEAD") return refuseMethod(req, res);
            if (res.status == 416) return answerFile(req, res);
            answerText(res, res.status, reasonPhrase(res.status));
        });
    }

    void answerFile(const httplib::Request& req, httplib::Response& res) {
        dropLibraryRanges(req);
        const auto file = resolveRequestPath(root, req.path);
        // Shared with the answer's content provider; closed with it.
        auto open =
            file ? std::make_shared<platform::FileDescriptor>(::open(file->c_str(), O_RDONLY | O_CLOEXEC)) : nullptr;
        struct stat info {};
        if (!open || !open->valid() || ::fstat(open->get(), &info) != 0) return answerText(res, 404, reasonPhrase(404));
        const auto size = static_cast<std::uint64_t>(info.st_size);
        const std::string tag = entityTag(info);
        const RangeRequest range = rangeToAnswer(req, size, tag);
        res.set_header("Accept-Ranges", "bytes");
        res.set_header("ETag", tag);
        switch (range.kind) {
            case RangeRequest::Kind::unsatisfiable:
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                return answerText(res, 416, reasonPhrase(416));
            case RangeRequest::Kind::partial:
                res.status = 206;
                res.set_header("Content-Range", "bytes " + std::to_string(range.range.first) + "-" +
                                                    std::to_string(range.range.first + range.range.length - 1) + "/" +
                                                    std::to_string(size));
                return sendPart(res, open, range.range, contentTypeFor(*file));
            case RangeRequest::Kind::whole:
                res.status = 200;
                if (size == 0) return res.set_content("", contentTypeFor(*file));
                return sendPart(res, open, {0, size}, contentTypeFor(*file));
        }
    }

    fs::path root;
    BoundedHttpServer server;
};

StaticFileServer::StaticFileServer(const fs::path& root, const ConnectionLimits& limits)
    : impl_(std::make_unique<Impl>(root, limits)) {}

StaticFileServer::~StaticFileServer() = default;

int StaticFileServer::bind(const std::string& address, int port) {
    errno = 0;
    const int bound =
        port == 0 ? impl_->server.bind_to_any_port(address) : (impl_->server.bind_to_port(address, port) ? port : -1);
    if (bound >= 0) return bound;
    // The library closes the socket after a failed bind, which leaves errno.
    const std::string what = "cannot listen on " + address + ":" + std::to_string(port);
    if (errno != 0) throw std::system_error(errno, std::generic_category(), what);
    throw std::runtime_error(what + " (the address cannot be resolved)");
}

void StaticFileServer::run() { impl_->server.listen_after_bind(); }

void StaticFileServer::stop() { impl_->server.stop(); }

}  // namespace arvenhold::publish
