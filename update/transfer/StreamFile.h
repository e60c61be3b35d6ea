#pragma once

#include "platform/HttpClient.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace arvenhold::update {

// Thrown by a stream file when an answer shows that its host does not serve
// the wanted stream (it sends more bytes than the stream has): the resilient
// download leaves that host for the rest of the run and starts the file
// over from byte 0 on the next one; on the last host the file fails.
class WrongStreamFromHost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a resilient download writes one stream, and what it tells the file
// as the bytes come. Worker thread only. A member that throws ends the
// attempt with that failure, which fails the file (a disk error is not
// transient), except WrongStreamFromHost.
class StreamFile {
public:
    virtual ~StreamFile() = default;

    // The open file the bytes go to.
    virtual int fd() const = 0;
    // Where the first attempt starts: the bytes the file already holds from
    // an earlier run and their validator; from 0 when it holds none.
    virtual platform::HttpRange held() const = 0;
    // An answer from `url` begins; its body lies at byte `from` of the
    // stream and it carries `validator`. Called before its first byte is
    // written.
    virtual void answerBegins(const std::string& url, std::int64_t from, const std::string& validator) = 0;
    // The first `bytes` of the stream are written.
    virtual void written(std::int64_t bytes) = 0;
    // Whether the stream's content is checked against its digest once
    // fetched. Such a stream is resumed also from a host that gives no
    // validator: bytes of two versions then fail the check and cost one
    // whole fetch, never a wrong file.
    virtual bool checkedOnceFetched() const { return false; }
};

// A stream that lives for one fetch only: it holds nothing at the start and
// keeps no record of its bytes.
class PlainStreamFile final : public StreamFile {
public:
    explicit PlainStreamFile(int fd) : fd_(fd) {}
    int fd() const override { return fd_; }
    platform::HttpRange held() const override { return {}; }
    void answerBegins(const std::string&, std::int64_t, const std::string&) override {}
    void written(std::int64_t) override {}

private:
    int fd_;
};

}  // namespace arvenhold::update
