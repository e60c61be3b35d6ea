/*
 * Collects finished temporary files and renames them over their targets after one shared flush.
 * Failures of the flush or of a rename are logged and counted, not thrown.
 */
#include "update/InstallBatch.h"

#include "platform/Log.h"

#include <system_error>

namespace arvenhold::update {
namespace {

// Must be called inside a catch block, since it describes the exception being handled.
void logInstallFailure(const std::filesystem::path& file) {
    platform::Failure failure;
    failure.what = "install";
    failure.file = file.string();
    platform::describeCurrentException(failure);
    platform::logFailure(failure);
}

}  // namespace

void InstallBatch::add(platform::SiblingTempFile file) {
    std::error_code unknown;
    const auto size = std::filesystem::file_size(file.path(), unknown);
    // A file of unknown size still counts towards the limit on files.
    if (!unknown) bytes_ += size;
    files_.push_back(std::move(file));
}

int InstallBatch::install() {
    std::vector<platform::SiblingTempFile> files = std::move(files_);
    files_.clear();
    bytes_ = 0;
    if (files.empty()) return 0;
    std::vector<int> fds;
    for (const auto& file : files) fds.push_back(file.fd());
    try {
        flush_(fds);
    } catch (...) {
        logInstallFailure(files.front().path().parent_path());
        // No rename has happened yet, so the whole batch counts as failed: 5 files give 5.
        return static_cast<int>(files.size());
    }
    int failed = 0;
    for (auto& file : files) {
        try {
            file.commit(platform::SiblingTempFile::Flush::alreadyDone);
        } catch (...) {
            logInstallFailure(file.target());
            ++failed;
        }
    }
    return failed;
}

}  // namespace arvenhold::update
