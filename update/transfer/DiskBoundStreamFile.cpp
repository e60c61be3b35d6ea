/*
 * Puts two guards in front of a wrapped stream file: enough free disk space, and an optional limit
 * on the stream's size. An announcement or byte count is forwarded only once its guards have
 * passed, so a throw leaves the wrapped file unaware of that event. Both handlers share the
 * position of the last disk check, which a new answer sets to its own start.
 */
#include "update/transfer/DiskBoundStreamFile.h"

#include "platform/Log.h"

namespace arvenhold::update {

DiskBoundStreamFile::DiskBoundStreamFile(StreamFile& file, std::filesystem::path directory, AvailableBytes available,
                                         std::optional<std::uint64_t> maxBytes, std::int64_t checkBytes)
    : file_(file),
      directory_(std::move(directory)),
      available_(std::move(available)),
      maxBytes_(maxBytes),
      checkBytes_(checkBytes) {}

void DiskBoundStreamFile::answerBegins(const std::string& url, std::int64_t from, const std::string& validator) {
    url_ = url;
    checkDisk();
    // Steps count from where this answer starts: resumed at 5 MiB with 1 MiB steps, the next check
    // comes at 6 MiB.
    checkedAt_ = from;
    file_.answerBegins(url, from, validator);
}

void DiskBoundStreamFile::written(std::int64_t bytes) {
    if (maxBytes_ && static_cast<std::uint64_t>(bytes) > *maxBytes_)
        throw WrongStreamFromHost(url_ + " sends more than the " + std::to_string(*maxBytes_) +
                                  " bytes a stream may have");
    if (bytes - checkedAt_ >= checkBytes_) {
        checkDisk();
        checkedAt_ = bytes;
    }
    file_.written(bytes);
}

void DiskBoundStreamFile::checkDisk() {
    const std::uint64_t free = available_(directory_);
    // With the default step of 1 MiB, 100 + 2 = 102 MiB must be free.
    if (free >= freeSpaceReserve + 2 * static_cast<std::uint64_t>(checkBytes_)) return;
    throw DiskSpaceLow(url_ + ": less than " + std::to_string(freeSpaceReserve >> 20) +
                       " MiB would stay free on the disk of " + directory_.string() + " (" + std::to_string(free) +
                       " bytes free)");
}

}  // namespace arvenhold::update
