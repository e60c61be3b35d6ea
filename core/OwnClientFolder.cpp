/*
 * Decides which folders a client may use and turns a server's listed name into a folder name.
 * clientFolderRules compares the launcher's folders and collects the forbidden ones, which
 * isForbiddenClientFolder later tests a candidate against; both rest on sameFolder, so they agree
 * on what counts as one folder.
 */
#include "core/OwnClientFolder.h"

#include "core/DeviceNames.h"

#include <algorithm>
#include <system_error>

namespace arvenhold::core {
namespace {

constexpr std::size_t maxFolderNameBytes = 64;
constexpr std::string_view replacedCharacters = "/\\:*?\"<>|";

// An empty path means unknown and matches nothing. The disk is asked first, which sees through
// links; when it does not confirm a match, the normalized paths decide.
bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    // Drops trailing separators, so "/a/b/" equals "/a/b"; a bare root is left alone, which ends
    // the loop.
    const auto normal = [](const std::filesystem::path& path) {
        std::error_code ignored;
        std::filesystem::path absolute = std::filesystem::absolute(path, ignored).lexically_normal();
        while (absolute.has_relative_path() && !absolute.has_filename()) absolute = absolute.parent_path();
        return absolute;
    };
    return normal(a) == normal(b);
}

// Cuts UTF-8 text to at most `bytes` without splitting a character.
std::string cutUtf8(std::string text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // Starts at the first byte to be dropped and steps back over continuation bytes: a two-byte
    // character at 63 and 64 moves a cut at 64 to 63.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string trimBlanksAndDots(std::string text) {
    const auto kept = [](char c) { return c != ' ' && c != '.'; };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), kept));
    text.erase(std::find_if(text.rbegin(), text.rend(), kept).base(), text.end());
    return text;
}

}  // namespace

ClientFolderRules clientFolderRules(const std::filesystem::path& workingDirectory,
                                    const std::filesystem::path& executableFolder, const std::filesystem::path& home,
                                    const std::filesystem::path& dataFolder) {
    ClientFolderRules rules;
    if (!home.empty()) rules.forbidden.push_back(home);
    // The executable's folder is the client folder in this case, so it must not be forbidden.
    if (sameFolder(workingDirectory, executableFolder)) return rules;
    rules.ownFoldersRoot = dataFolder;
    if (!executableFolder.empty()) rules.forbidden.push_back(executableFolder);
    return rules;
}

std::string ownClientFolderName(std::int32_t server, std::string_view serverName) {
    std::string name;
    for (char c : serverName) {
        // Without the cast, UTF-8 bytes from 0x80 up would count as control characters where char
        // is signed.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        name += control || replacedCharacters.find(c) != std::string_view::npos ? '_' : c;
    }
    // Trimmed again because the cut can leave a blank or dot at the end.
    name = trimBlanksAndDots(cutUtf8(trimBlanksAndDots(std::move(name)), maxFolderNameBytes));
    const bool usable = !name.empty() && name.find_first_not_of('_') != std::string::npos && !isWindowsDeviceName(name);
    return usable ? name : std::to_string(server);
}

bool isForbiddenClientFolder(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& forbidden) {
    return std::any_of(forbidden.begin(), forbidden.end(),
                       [&folder](const std::filesystem::path& place) { return sameFolder(folder, place); });
}

}  // namespace arvenhold::core
