#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/publish/ClientTree.h"
#include "tools/publish/StateFolder.h"

namespace arvenhold::publish {

// OUT_DIR/.arvenhold-publish/server-N.state
std::filesystem::path digestCachePath(const std::filesystem::path& outDir, int server);

struct DigestCacheEntry {
    FileStamp stamp;
    std::string digest;  // 32 upper-case hexadecimal digits
};

// The digest of every client file as the previous build read it, with the
// stat it had then, so that a rebuild need not read a file whose stat is the
// same. Like make and rsync this trusts the stat: content rewritten with the
// same size, modification time and inode goes unnoticed.
struct DigestCache {
    std::string clientFolder;    // canonical; a cache for another folder is not used
    std::int64_t startedAt = 0;  // whole seconds of the file clock when the recording build began
    std::map<std::string, DigestCacheEntry> entries;

    // The recorded digest when the stamp still matches and the file was last
    // written in a second before the recording build began: a file written
    // in that second or later may have changed again without a new stamp.
    std::optional<std::string> trustedDigest(const std::string& relative, const FileStamp& stamp) const;
};

// The file clock's current second: a file written from now on gets a
// modification time in this second or a later one.
std::int64_t fileClockSeconds();

std::string composeDigestCache(const DigestCache& cache);
// Nothing when the text is not a whole cache (truncated, edited, another format).
std::optional<DigestCache> parseDigestCache(std::string_view text);

// The cache for `clientFolder`, or an empty one when the file is missing,
// damaged or written for another folder.
DigestCache loadDigestCache(const std::filesystem::path& file, const std::string& clientFolder);

}  // namespace arvenhold::publish
