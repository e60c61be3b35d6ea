/*
 * Digests the files in the order given, printing results on stdout and failures on stderr.
 */
#include "tools/patch/DigestCommand.h"

#include "platform/Utf8Path.h"
#include "tools/common/CaughtFailure.h"
#include "core/Md5.h"

#include <cstdio>

namespace arvenhold::patch {

int runDigest(const DigestOptions& options) {
    int status = 0;
    for (const auto& file : options.files) {
        try {
            // The digest is complete before anything is printed, so a file that fails leaves no
            // line on stdout, and the loop goes on with the next.
            const std::string text = update::digestText(update::fileDigest(platform::pathFromUtf8(file)));
            std::printf("%s  %s\n", text.c_str(), file.c_str());
        } catch (...) {
            const auto failure = tools::logCaughtFailure("digest", file);
            std::fprintf(stderr, "arvenhold-patch: %s\n", failure.detail.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace arvenhold::patch
