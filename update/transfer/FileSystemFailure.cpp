/*
 * Turns a failed file-system call into a platform failure record, with both the number and the
 * message of its error code, and logs it.
 */
#include "update/transfer/FileSystemFailure.h"

#include "platform/Log.h"

namespace arvenhold::update {

void logFileSystemFailure(const std::string& what, const std::filesystem::path& file, const std::error_code& error) {
    platform::Failure failure;
    failure.what = what;
    failure.file = file.string();
    failure.systemError = error.value();
    failure.detail = error.message();
    platform::logFailure(failure);
}

}  // namespace arvenhold::update
