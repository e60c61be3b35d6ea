/*
 * Writes the small files that accompany the patch lists: the server list, the version text and the
 * custom lists. Each function finishes its checks and reads before its first write, so refused
 * input leaves the published files as they were. Every file is replaced through
 * writeFileAtomically.
 */
#include "tools/publish/ServiceFiles.h"

#include <algorithm>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "tools/publish/FileHelpers.h"
#include "core/PublishedNames.h"
#include "core/ServerList.h"
#include "core/VersionText.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

void writeServerList(const fs::path& outDir, int count, const std::array<std::string, core::maxServerNumber>& names) {
    if (!core::isServerNumber(count)) {
        throw std::invalid_argument("the server count must be 1 to " + std::to_string(core::maxServerNumber));
    }
    // Names past count are checked too, since the whole array goes into the text.
    for (const auto& name : names) {
        // The explicit length 3 keeps the NUL in the set; without it the string would end after
        // \r\n.
        if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            throw std::invalid_argument("a server name cannot hold a line break or a NUL character");
        }
    }
    platform::writeFileAtomically(outDir / core::serverListName, core::serverListText(count, names));
}

void writeVersionText(const fs::path& outDir, const std::string& text) {
    core::checkVersionText(text);
    platform::writeFileAtomically(outDir / core::versionTextName, text);
}

std::array<std::uintmax_t, core::customListCount> writeCustomLists(const fs::path& outDir,
                                                                   const std::vector<fs::path>& sources) {
    if (sources.size() > core::customListCount) throw std::invalid_argument("there are only three custom lists");
    std::array<std::string, core::customListCount> contents;
    // All sources are read before the first list is written, so a failed read cannot leave some
    // lists replaced and others old.
    for (std::size_t i = 0; i < sources.size(); ++i) contents[i] = readWholeFile(sources[i]);
    std::array<std::uintmax_t, core::customListCount> sizes{};
    // Runs over contents, not sources: with one source, lists 2 and 3 are still written, as empty
    // files. Index 0 belongs to list 1.
    for (std::size_t i = 0; i < contents.size(); ++i) {
        platform::writeFileAtomically(outDir / core::customListPath(static_cast<int>(i) + 1), contents[i]);
        sizes[i] = contents[i].size();
    }
    return sizes;
}

}  // namespace arvenhold::publish
