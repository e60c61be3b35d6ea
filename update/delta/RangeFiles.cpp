/*
 * Bounds what a host may send for an index or a byte range, and tells the download where to
 * resume. A range starts out counting its own bytes. Once an answer begins at byte 0 and the
 * caller offers a whole-file fetch, later calls are forwarded to that fetch's stream file.
 */
#include "update/delta/RangeFiles.h"

#include "platform/File.h"
#include "platform/Log.h"
#include "update/delta/DeltaErrors.h"

#include <cerrno>
#include <system_error>

namespace arvenhold::update {

void CappedFile::written(std::int64_t bytes) {
    if (static_cast<std::uint64_t>(bytes) > cap_)
        throw DeltaAbandoned(url_ + " sends more than the " + std::to_string(cap_) + " bytes an index may have");
}

platform::HttpRange RangeFile::held() const {
    if (whole_) return whole_->held();
    platform::HttpRange range;
    // Resumes after the bytes already held: a range from 1000 with 400 written asks from 1400.
    range.from = static_cast<std::int64_t>(range_.first + written_);
    range.to = static_cast<std::int64_t>(range_.last);
    range.base = static_cast<std::int64_t>(range_.first);
    range.streamBytes = static_cast<std::int64_t>(streamBytes_);
    if (useValidator_) range.ifRange = validator_;
    return range;
}

void RangeFile::answerBegins(const std::string& url, std::int64_t from, const std::string& validator) {
    url_ = url;
    if (whole_) return whole_->answerBegins(url, from, validator);
    if (from == 0) {
        if (!beginWhole_) throw RangeIgnored(url + " answered a range with the whole stream");
        platform::logLine(platform::LogLevel::Warning,
                          url + " answered a range with the whole stream; taking it as the whole-file fetch");
        StreamFile& whole = beginWhole_();
        // The answer is written through the range's file handle: that
        // handle now stands for the whole-file fetch's file, emptied.
        if (!platform::cutFile(whole.fd(), 0) || !platform::redirectFile(fd_, whole.fd()))
            throw std::system_error(errno, std::generic_category(), "cannot take " + url + " as the whole stream");
        // Set only once the handle is redirected, so a failure above leaves this object in range
        // mode.
        whole_ = &whole;
        return whole_->answerBegins(url, from, validator);
    }
    // The string belongs to the caller and the first validator stays, so later ranges sharing it
    // are tied to the same stream.
    if (validator_.empty()) validator_ = validator;
}

void RangeFile::written(std::int64_t bytes) {
    if (whole_) {
        if (static_cast<std::uint64_t>(bytes) > streamBytes_)
            throw WrongStreamFromHost(url_ + " sends more than the " + std::to_string(streamBytes_) +
                                      " bytes of its stream");
        return whole_->written(bytes);
    }
    // The argument is a position in the stream, not a count: 1400 in a range from 1000 gives 400.
    written_ = static_cast<std::uint64_t>(bytes) - range_.first;
    if (written_ > range_.bytes()) throw DeltaAbandoned("a range answer is longer than asked");
}

}  // namespace arvenhold::update
