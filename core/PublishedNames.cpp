/*
 * Builds published names by appending the shared suffixes, the index name on top of the stream
 * name.
 */
#include "core/PublishedNames.h"

namespace arvenhold::core {

std::string patchListFolder(int server) { return "patchlist_" + std::to_string(server); }

std::string streamPathFor(std::string_view path) {
    std::string stream(path);
    stream += streamSuffix;
    return stream;
}

std::string chunkIndexPathFor(std::string_view path) {
    std::string index = streamPathFor(path);
    index += chunkIndexSuffix;
    return index;
}

bool isChunkIndexName(std::string_view name) {
    // The first test must come first, or the subtraction could wrap for a short name. "a.zip.idx"
    // passes, "a.idx" does not.
    return name.ends_with(chunkIndexSuffix) &&
           name.substr(0, name.size() - chunkIndexSuffix.size()).ends_with(streamSuffix);
}

std::string customListPath(int list) { return "custom_patchlist" + std::to_string(list) + "/list.patchl"; }

}  // namespace arvenhold::core
