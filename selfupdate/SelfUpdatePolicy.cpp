/*
 * Decides whether the launcher may replace its own file. A packaged build is refused first,
 * without touching the folder; otherwise the answer depends on whether a file can be created
 * there.
 */
#include "selfupdate/SelfUpdatePolicy.h"

#include "platform/DirectoryAccess.h"
#include "platform/Log.h"

#include <string>

namespace arvenhold::selfupdate {

bool maySelfReplace(const std::filesystem::path& directory, bool packaged) {
    if (packaged) {
        platform::logLine(platform::LogLevel::Info,
                          "self-update skipped: a package manager installed this launcher and updates it");
        return false;
    }
    // An empty error code means creation worked, which is the sole way to a yes.
    const std::error_code error = platform::fileCreationError(directory);
    if (!error) return true;
    // Joining the text may throw, for instance when memory runs out.
    try {
        platform::logLine(platform::LogLevel::Warning,
                          "self-update skipped: the launcher cannot create files in its own folder " +
                              directory.string() + " (system error " + std::to_string(error.value()) + ", " +
                              error.message() + "); it goes on with its version");
    } catch (...) {
        // The line could not be put together: the decision stands without it.
    }
    return false;
}

}  // namespace arvenhold::selfupdate
