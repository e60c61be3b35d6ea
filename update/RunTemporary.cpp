/*
 * Walks the client folder's tree once, deletes regular files named as this lock's temporaries, and
 * logs file system errors.
 */
#include "update/RunTemporary.h"

#include "platform/SiblingTempFile.h"
#include "update/transfer/FileSystemFailure.h"

#include <system_error>

namespace arvenhold::update {
namespace fs = std::filesystem;

int removeRunTemporaries(const fs::path& clientDir, std::string_view lockIdentity) {
    int removed = 0;
    std::error_code error;
    fs::recursive_directory_iterator it(clientDir, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!platform::isSiblingTemporaryOf(it->path().filename().string(), lockIdentity)) continue;
        // is_regular_file follows links, so a link to a regular file needs the second test.
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        if (fs::remove(it->path(), error)) {
            ++removed;
        } else {
            logFileSystemFailure("remove an earlier run's temporary", it->path(), error);
            error.clear();
        }
    }
    // Set here only if opening or advancing the walk failed, which ends it early; the count so far
    // is still returned.
    if (error) logFileSystemFailure("look for earlier runs' temporaries", clientDir, error);
    return removed;
}

}  // namespace arvenhold::update
