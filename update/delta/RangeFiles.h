#pragma once

#include "platform/HttpClient.h"
#include "update/delta/DeltaPlan.h"
#include "update/transfer/StreamFile.h"

#include <cstdint>
#include <functional>
#include <string>

namespace arvenhold::update {

// The stream files (update/transfer/StreamFile.h) of a delta's own fetches:
// its chunk index, capped in size, and one byte range of the published
// stream. Worker thread only, as every stream file; a member that throws
// ends the attempt with that failure.

// The caller's whole-file fetch of a file, begun when a host answers a
// range with the whole stream: the stream file that answer goes to (its
// partial stream, bounds and following unpack). Worker thread, during
// DeltaUpdater::patch().
using WholeFetch = std::function<StreamFile&()>;

// The stream file of one short fetch into memory-sized files: no more than
// `cap` bytes. Its failure (DeltaAbandoned) is not transient and leaves no
// host.
class CappedFile final : public StreamFile {
public:
    CappedFile(int fd, std::uint64_t cap) : fd_(fd), cap_(cap) {}
    int fd() const override { return fd_; }
    platform::HttpRange held() const override { return {}; }
    void answerBegins(const std::string& url, std::int64_t, const std::string&) override { url_ = url; }
    void written(std::int64_t bytes) override;

private:
    int fd_;
    std::uint64_t cap_;
    std::string url_;
};

// The stream file of one byte range: the file holds the range's bytes from
// its first on. A whole-stream answer becomes the caller's whole-file fetch
// before its first byte is written: from then on its bytes and events go to
// the stream file `beginWhole` gives (never more than the stream's bytes,
// else WrongStreamFromHost), also those of the attempts that resume it.
// Without `beginWhole` such an answer ends the attempt (RangeIgnored); an
// answer longer than its range throws DeltaAbandoned, and a file handle
// that cannot be turned to the whole-file fetch std::system_error.
class RangeFile final : public StreamFile {
public:
    RangeFile(int fd, const FetchRange& range, std::uint64_t streamBytes, std::string& validator, bool useValidator,
              const WholeFetch& beginWhole)
        : fd_(fd),
          range_(range),
          streamBytes_(streamBytes),
          validator_(validator),
          useValidator_(useValidator),
          beginWhole_(beginWhole) {}
    int fd() const override { return whole_ ? whole_->fd() : fd_; }
    platform::HttpRange held() const override;
    void answerBegins(const std::string& url, std::int64_t from, const std::string& validator) override;
    void written(std::int64_t bytes) override;
    // The chunk hashes check every byte of a range.
    bool checkedOnceFetched() const override { return whole_ ? whole_->checkedOnceFetched() : true; }
    // Whether the answers went to the whole-file fetch.
    bool wentWhole() const { return whole_ != nullptr; }

private:
    int fd_;
    FetchRange range_;
    std::uint64_t streamBytes_;
    std::string& validator_;
    bool useValidator_;
    const WholeFetch& beginWhole_;
    StreamFile* whole_ = nullptr;
    std::string url_;
    std::uint64_t written_ = 0;
};

}  // namespace arvenhold::update
