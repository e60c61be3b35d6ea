#pragma once

#include "update/transfer/DiskReserve.h"
#include "update/transfer/StreamFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace arvenhold::update {

// The stream file of one download, bound by the disk and, for an unsigned
// stream, by a size. Every event reaches `file`; before an answer's first
// byte and each `checkBytes` written after, the disk that holds `directory`
// must have freeSpaceReserve + 2 × checkBytes free, so that the bytes
// written until the next check never eat into the reserve. Otherwise the
// attempt ends with DiskSpaceLow (which fails the file: it is not
// transient). A stream past `maxBytes` ends it with WrongStreamFromHost: no
// stream the service publishes is that large, so the host serves another.
//
// Worker thread only. Throws what `file` and `available` throw.
class DiskBoundStreamFile final : public StreamFile {
public:
    DiskBoundStreamFile(StreamFile& file, std::filesystem::path directory, AvailableBytes available,
                        std::optional<std::uint64_t> maxBytes, std::int64_t checkBytes = std::int64_t{1} << 20);

    int fd() const override { return file_.fd(); }
    platform::HttpRange held() const override { return file_.held(); }
    void answerBegins(const std::string& url, std::int64_t from, const std::string& validator) override;
    void written(std::int64_t bytes) override;
    bool checkedOnceFetched() const override { return file_.checkedOnceFetched(); }

private:
    void checkDisk();

    StreamFile& file_;
    std::filesystem::path directory_;
    AvailableBytes available_;
    std::optional<std::uint64_t> maxBytes_;
    std::int64_t checkBytes_;
    std::string url_;
    std::int64_t checkedAt_ = 0;
};

}  // namespace arvenhold::update
