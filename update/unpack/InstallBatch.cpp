/*
 * Gathers finished temporary files and renames them into place as a group, on the calling thread
 * or on one background thread. Both install paths and clear() first collect the previous
 * background result, so two batches never install at once. The background thread works on files
 * moved out of files_ and its own copy of flush_, so the caller can refill the batch meanwhile.
 */
#include "update/unpack/InstallBatch.h"

#include "platform/Log.h"
#include "platform/LowestPriority.h"

#include <memory>
#include <system_error>
#include <utility>

namespace arvenhold::update {
namespace {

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
    // A file whose size cannot be read adds nothing to bytes_ but still counts towards capacity.
    if (!unknown) bytes_ += size;
    files_.push_back(std::move(file));
}

InstallBatch::~InstallBatch() { waitForBackground(); }

int InstallBatch::install() {
    const int failed = waitForBackground();
    bytes_ = 0;
    return failed + installFiles(std::move(files_), flush_);
}

int InstallBatch::installInBackground() {
    const int failed = waitForBackground();
    if (files_.empty()) return failed;
    // Shared with the lambda so that the files are still reachable in the catch block when
    // std::async cannot start a thread.
    auto files = std::make_shared<std::vector<platform::SiblingTempFile>>(std::move(files_));
    files_.clear();
    bytes_ = 0;
    try {
        background_ = std::async(std::launch::async, [files, flush = flush_] {
            platform::setCurrentThreadToLowestPriority();
            return installFiles(std::move(*files), flush);
        });
    } catch (const std::system_error&) {
        platform::logCurrentException("starting the install of a batch", files->front().target().string());
        return failed + installFiles(std::move(*files), flush_);
    }
    return failed;
}

void InstallBatch::clear() {
    waitForBackground();
    files_.clear();
    bytes_ = 0;
}

// get() leaves the future invalid, so each background failure count is reported once and a second
// call returns 0.
int InstallBatch::waitForBackground() { return background_.valid() ? background_.get() : 0; }

int InstallBatch::installFiles(std::vector<platform::SiblingTempFile> files, const Flush& flush) {
    if (files.empty()) return 0;
    std::vector<int> fds;
    for (const auto& file : files) fds.push_back(file.fd());
    try {
        flush(fds);
    } catch (...) {
        logInstallFailure(files.front().path().parent_path());
        // Without a successful flush nothing is renamed, so a batch of 5 counts as 5 failures.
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
