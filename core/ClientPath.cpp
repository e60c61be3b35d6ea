/*
 * Turns a patch list's relative path into a local one in two stages: a check of each component's
 * text, then a walk along the disk that resolves symbolic links. The text check has to come first,
 * since the walk appends the components as they stand and relies on there being no ".." among
 * them. The components are views into the caller's text and last only as long as it does.
 */
#include "core/ClientPath.h"

#include "core/DeviceNames.h"
#include "core/ReservedNames.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace arvenhold::core {
namespace fs = std::filesystem;
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Runs one step past the end so that the last component is added too: "\system\game.exe" gives
// "system" and "game.exe". Empty components are kept, so "\" alone or a doubled separator is
// refused later by isPlainName.
std::vector<std::string_view> splitComponents(std::string_view relative) {
    std::vector<std::string_view> components;
    std::size_t start = 1;  // past the leading separator
    for (std::size_t i = start; i <= relative.size(); ++i) {
        if (i == relative.size() || isSeparator(relative[i])) {
            components.push_back(relative.substr(start, i - start));
            start = i + 1;
        }
    }
    return components;
}

// The cast matters where char is signed: bytes of UTF-8 letters would be negative there and pass
// for control characters.
bool isForbiddenCharacter(char c) {
    return static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"|?*#").find(c) != std::string_view::npos;
}

bool isPlainName(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return false;
    if (endsInDotOrBlank(component)) return false;
    if (std::any_of(component.begin(), component.end(), isForbiddenCharacter)) return false;
    return !isWindowsDeviceName(component) && !isReservedName(component);
}

// Compares whole path components, not text, so "/srv/client2" does not lie within "/srv/client".
// The directory itself counts as within.
bool liesWithin(const fs::path& path, const fs::path& directory) {
    auto [dirEnd, pathIt] = std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
    return dirEnd == directory.end();
}

// Every existing symbolic link along the way must resolve inside the client
// directory; a dangling one cannot be checked and is refused.
bool staysInsideThroughLinks(const fs::path& clientDir, const std::vector<std::string_view>& components) {
    std::error_code error;
    const fs::path root = fs::canonical(clientDir, error);
    if (error) return false;
    fs::path prefix = clientDir;
    for (auto component : components) {
        prefix /= platform::pathFromUtf8(component);
        const auto status = fs::symlink_status(prefix, error);
        // Tested before the error code, which may be set for a missing file as well.
        // symlink_status looks at the link itself, so a dangling link does not end the walk here
        // but fails in canonical below.
        if (status.type() == fs::file_type::not_found) return true;  // nothing further to lead elsewhere
        if (error) return false;
        if (!fs::is_symlink(status)) continue;
        const fs::path resolved = fs::canonical(prefix, error);
        if (error || !liesWithin(resolved, root)) return false;
    }
    return true;
}

}  // namespace

bool endsInDotOrBlank(std::string_view component) {
    return !component.empty() && (component.back() == '.' || component.back() == ' ');
}

std::optional<fs::path> localPathFor(const fs::path& clientDir, std::string_view relative) {
    if (relative.empty() || relative.front() != '\\') return std::nullopt;
    const auto components = splitComponents(relative);
    if (!std::all_of(components.begin(), components.end(), isPlainName)) return std::nullopt;
    if (!staysInsideThroughLinks(clientDir, components)) return std::nullopt;
    fs::path local = clientDir;
    for (auto component : components) local /= platform::pathFromUtf8(component);
    return local;
}

std::string shownName(std::string_view relative) {
    const auto slash = relative.rfind('\\');
    return std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
}

}  // namespace arvenhold::core
