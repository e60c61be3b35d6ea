/*
 * Reads glob patterns from text and tests relative paths against them with fnmatch. Patterns are
 * cleaned once while loading, so matching works on the stored form, which is also what unmatched
 * reports.
 */
#include "tools/publish/CriticalPatterns.h"

#include <fnmatch.h>

#include <algorithm>

#include "tools/publish/FileHelpers.h"
#include "core/TextList.h"

namespace arvenhold::publish {

namespace {

std::string trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

}  // namespace

CriticalPatterns CriticalPatterns::fromText(const std::string& text) {
    CriticalPatterns patterns;
    for (const auto& line : core::splitTextIntoLines(text)) {
        std::string pattern = trimmed(line);
        // Trimming comes first, so an indented "#" line is a comment too.
        if (pattern.empty() || pattern.front() == '#') continue;
        // Relative paths have no leading slash, so a pattern that kept one could not match a whole
        // path.
        if (pattern.front() == '/') pattern.erase(0, 1);
        patterns.patterns_.push_back(std::move(pattern));
    }
    return patterns;
}

CriticalPatterns CriticalPatterns::fromFile(const std::filesystem::path& file) { return fromText(readWholeFile(file)); }

bool CriticalPatterns::patternMatches(const std::string& pattern, const std::string& relativePath) {
    const bool wholePath = pattern.find('/') != std::string::npos;
    // Without a slash in the path, rfind gives npos and adding 1 wraps to 0, which keeps the whole
    // name.
    const std::string subject = wholePath ? relativePath : relativePath.substr(relativePath.rfind('/') + 1);
    return ::fnmatch(pattern.c_str(), subject.c_str(), FNM_PATHNAME | FNM_CASEFOLD) == 0;
}

bool CriticalPatterns::matches(const std::string& relativePath) const {
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&](const std::string& pattern) { return patternMatches(pattern, relativePath); });
}

std::vector<std::string> CriticalPatterns::unmatched(const std::vector<std::string>& relativePaths) const {
    std::vector<std::string> result;
    // With no paths given, every pattern is returned.
    for (const auto& pattern : patterns_) {
        const bool used = std::any_of(relativePaths.begin(), relativePaths.end(),
                                      [&](const std::string& path) { return patternMatches(pattern, path); });
        if (!used) result.push_back(pattern);
    }
    return result;
}

}  // namespace arvenhold::publish
