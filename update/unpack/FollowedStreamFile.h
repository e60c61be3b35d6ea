#pragma once

#include "update/unpack/GrowingStream.h"
#include "update/transfer/StreamFile.h"

namespace arvenhold::update {

// A stream file whose unpack follows it while it downloads: every event of
// the download reaches the file first (so a kept stream records its bytes)
// and then the GrowingStream the unpack reads by (where each body begins,
// how far the file is written). Worker thread only; what the file throws
// ends the attempt before the unpack hears of it.
class FollowedStreamFile final : public StreamFile {
public:
    FollowedStreamFile(StreamFile& file, GrowingStream& stream) : file_(file), stream_(stream) {}

    int fd() const override { return file_.fd(); }
    platform::HttpRange held() const override { return file_.held(); }
    void answerBegins(const std::string& url, std::int64_t from, const std::string& validator) override {
        file_.answerBegins(url, from, validator);
        stream_.bodyBegins(from);
    }
    void written(std::int64_t bytes) override {
        file_.written(bytes);
        stream_.written(bytes);
    }
    bool checkedOnceFetched() const override { return file_.checkedOnceFetched(); }

private:
    StreamFile& file_;
    GrowingStream& stream_;
};

}  // namespace arvenhold::update
