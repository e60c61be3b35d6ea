/*
 * Fetches a stream by its hash and accepts it only when the stored file has the listed size and
 * SHA-256. A pass wraps the caller's stream file in a cap, lets the resilient download fill it,
 * then reads the stored file back. A mismatch either drops the one host that sent everything or
 * uses up the single repeat fetch, and both lead to another pass from byte 0.
 */
#include "update/transfer/ListedStream.h"

#include "core/Sha256.h"
#include "core/TrustedRelease.h"
#include "platform/File.h"
#include "platform/Log.h"

#include <cerrno>
#include <system_error>
#include <vector>

namespace arvenhold::update {
namespace {

// The stream file of one fetch of a listed stream: never more bytes than
// listed, and from byte 0 when told to start over.
class CappedStreamFile final : public StreamFile {
public:
    CappedStreamFile(StreamFile& file, std::uint64_t cap, bool fromStart)
        : file_(file), cap_(cap), fromStart_(fromStart) {}

    int fd() const override { return file_.fd(); }
    // An empty range makes the download ask for the whole stream, whatever the wrapped file still
    // holds.
    platform::HttpRange held() const override { return fromStart_ ? platform::HttpRange{} : file_.held(); }
    void answerBegins(const std::string& url, std::int64_t from, const std::string& validator) override {
        url_ = url;
        file_.answerBegins(url, from, validator);
    }
    void written(std::int64_t bytes) override {
        // With 1000 bytes listed, a count of 1000 passes and 1001 throws before the wrapped file
        // hears of it.
        if (static_cast<std::uint64_t>(bytes) > cap_)
            throw WrongStreamFromHost(url_ + " sends more than the " + std::to_string(cap_) + " bytes listed");
        file_.written(bytes);
    }
    // Lets a retry resume even without a validator: the hash check after the fetch catches bytes
    // of mixed versions.
    bool checkedOnceFetched() const override { return true; }

private:
    StreamFile& file_;
    std::uint64_t cap_;
    bool fromStart_;
    std::string url_;
};

struct Content {
    std::uint64_t bytes = 0;
    std::string sha256;
};

// The size and SHA-256 of everything the file holds.
Content contentOf(const std::filesystem::path& file) {
    const platform::FileDescriptor in = platform::openFile(file, platform::FileAccess::readRefusingLinks);
    const int fd = in.get();
    core::Sha256 hash;
    std::vector<char> buffer(1 << 20);
    Content content;
    for (;;) {
        // The running total doubles as the read offset, so a short read just continues where it
        // stopped.
        const auto got = platform::readAt(fd, buffer.data(), buffer.size(), static_cast<std::int64_t>(content.bytes));
        if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read back a fetched stream");
        if (got == 0) break;
        hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        content.bytes += static_cast<std::uint64_t>(got);
    }
    content.sha256 = hash.finishHex();
    return content;
}

}  // namespace

void fetchListedStream(ResilientDownload& downloads, platform::HttpClient& client, const core::ManifestFile& listed,
                       StreamFile& file, const std::filesystem::path& stored, bool fetched) {
    const std::string path = core::byHashPath(listed.sha256);
    bool fetchedAgain = false;
    // With three hosts that each send a whole wrong stream, the first two are left, the last is
    // asked twice, and the fourth mismatch throws.
    for (bool fromStart = false;; fromStart = true, fetched = false) {
        if (!fetched) {
            CappedStreamFile capped(file, listed.bytes, fromStart);
            downloads.fetch(client, path, capped);
        }
        const Content content = contentOf(stored);
        if (content.bytes == listed.bytes && content.sha256 == listed.sha256) return;
        const std::string differs = listed.path + " fetched as " + path + " holds " + std::to_string(content.bytes) +
                                    " bytes of SHA-256 " + content.sha256 + ", not the listed ones";
        // Empty when the transfer ended with a resumed answer: the bytes may then come from
        // several hosts or an earlier run, so no host is blamed.
        const std::string sender = downloads.soleSender();
        if (!sender.empty() && downloads.leaveLyingHost(sender)) {
            platform::logLine(platform::LogLevel::Warning, differs + "; fetching it from the next host");
            continue;
        }
        if (fetchedAgain) throw core::TrustRefused(differs);
        fetchedAgain = true;
        platform::logLine(platform::LogLevel::Warning, differs + "; fetching it again from byte 0");
    }
}

}  // namespace arvenhold::update
