/*
 * Fills a failure record from the exception the caller is handling and logs it, even when
 * gathering the details itself throws.
 */
#include "tools/common/CaughtFailure.h"

#include <filesystem>

namespace arvenhold::tools {

platform::Failure logCaughtFailure(std::string what, std::string file) {
    platform::Failure failure;
    try {
        failure.what = std::move(what);
        failure.file = std::move(file);
        platform::describeCurrentException(failure);
        if (failure.file.empty()) {
            try {
                // Rethrows the caller's exception to find its type; with none being handled, this
                // would end the process through std::terminate.
                throw;
            } catch (const std::filesystem::filesystem_error& error) {
                failure.file = error.path1().string();
            } catch (...) {
            }
        }
    } catch (...) {
        // Out of memory while describing: log what there is.
    }
    platform::logFailure(failure);
    return failure;
}

}  // namespace arvenhold::tools
