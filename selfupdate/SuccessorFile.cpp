#include "selfupdate/SuccessorFile.h"

#include "platform/File.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace arvenhold::selfupdate {

// An older file (or a link) of that name is removed first, so the new one is
// always a fresh file of this process that nobody else holds open.
SuccessorFile::SuccessorFile(const std::filesystem::path& path, std::uint64_t maxBytes) : left_(maxBytes) {
    platform::removeFileQuietly(path);
    file_ = platform::tryOpenFile(path, platform::FileAccess::createNew, 0644);
    if (!file_.valid()) throw std::system_error(errno, std::generic_category(), "cannot create the successor file");
}

void SuccessorFile::write(const char* data, std::size_t size) {
    if (size > left_)
        throw std::length_error("the successor is longer than the allowed " + std::to_string(left_) + " bytes");
    left_ -= size;
    if (!platform::writeAll(file_.get(), data, size))
        throw std::system_error(errno, std::generic_category(), "cannot write the successor file");
}

}  // namespace arvenhold::selfupdate
