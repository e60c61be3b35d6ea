#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace arvenhold::publish {

// The patterns that name the critical files: one glob a line, blank lines
// and lines starting with "#" ignored. A pattern is matched against the
// relative path written with forward slashes ("system/game.exe"), ignoring
// letter case as the client's file system does; "*", "?" and "[...]" do not
// cross a "/". A pattern without "/" matches the file name in any folder
// ("*.dll"); one with "/" matches the whole path (a leading "/" is allowed).
class CriticalPatterns {
public:
    CriticalPatterns() = default;
    static CriticalPatterns fromText(const std::string& text);
    static CriticalPatterns fromFile(const std::filesystem::path& file);

    bool matches(const std::string& relativePath) const;
    // Patterns that matched none of the given paths (likely typing errors).
    std::vector<std::string> unmatched(const std::vector<std::string>& relativePaths) const;

private:
    static bool patternMatches(const std::string& pattern, const std::string& relativePath);
    std::vector<std::string> patterns_;
};

}  // namespace arvenhold::publish
