/*
 * Writes patch lists and reads their digests back, converting between forward-slash paths and the
 * listed backslash form.
 */
#include "core/PatchListText.h"

#include <algorithm>

#include "core/LineSeparetor.h"
#include "core/TextList.h"

namespace arvenhold::core {

std::string listPath(std::string_view relative) {
    std::string path = "\\";
    path += relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string composePatchList(const std::vector<PatchEntry>& entries) {
    TextList lines{std::string(patchListHeading)};
    auto addSection = [&](bool critical) {
        for (const auto& entry : entries) {
            if (entry.critical == critical) lines.push_back(entry.path + ";" + entry.digest);
        }
    };
    // Critical entries are written once only, since cutPatchList puts them in front of the normal
    // ones itself.
    addSection(true);
    lines.emplace_back(normalSectionMarker);
    addSection(false);
    return joinLinesWithCrLf(lines);
}

std::map<std::string, std::string> readPatchListDigests(std::string_view text) {
    std::map<std::string, std::string> digests;
    const TextList lines = splitTextIntoLines(text);
    // Starts at 1 to pass over the heading.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == normalSectionMarker) continue;
        auto [path, digest] = splitLine(lines[i]);
        // Also drops blank lines, and ensures that there is a first character for substr(1) to
        // remove; a path listed twice keeps its last digest.
        if (!path.starts_with('\\')) continue;
        std::replace(path.begin(), path.end(), '\\', '/');
        digests[path.substr(1)] = std::move(digest);
    }
    return digests;
}

}  // namespace arvenhold::core
