/*
 * Checks the relative paths of a client folder and explains, path by path, why a name cannot be
 * published. partProblems judges a path alone, part by part; unpublishableNames adds the clashes
 * that show only when all paths are known. Reasons are gathered in a map by path, which gives one
 * message per path in sorted order.
 */
#include "tools/publish/NameRules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "core/ClientPath.h"
#include "core/DeviceNames.h"
#include "core/PublishedNames.h"
#include "core/ReservedNames.h"
#include "platform/AtomicFile.h"
#include "tools/publish/PrintablePath.h"

namespace arvenhold::publish {

namespace {

constexpr std::string_view allowedPunctuation = "-_.~!$&'()+,=@";

// A file name holds at most 255 bytes on the file systems the tool and the
// launcher meet. A part's stream "<part>.zip" is first written as
// "<part>.zip" + temporarySuffix, so a longer part cannot be published.
constexpr std::size_t fileNameLimit = 255;
// A part of 237 characters grows to 241 with ".zip" and to exactly 255 with the temporary suffix.
constexpr std::size_t longestPart = fileNameLimit - core::streamSuffix.size() - platform::temporarySuffix.size();

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    // The parameter is unsigned char because tolower is undefined for the negative values that a
    // plain char above 0x7f can have.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool isAllowedCharacter(unsigned char c) {
    // The range test comes first, since isalnum may accept bytes above 0x7f in some locales.
    return (c < 0x80 && std::isalnum(c)) || allowedPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string describeCharacter(unsigned char c) {
    if (c == ' ') return "a blank";
    if (c < 0x20 || c == 0x7f) return "a control character";
    if (c >= 0x80) return "a non-ASCII character";
    return std::string("\"") + static_cast<char>(c) + "\"";
}

// Names are ASCII: the launcher turns a listed path into a Windows path and a
// URL without any encoding, so a letter outside ASCII would reach neither
// intact. The reason shows the first such letter of a part and its number.
std::string nonAsciiReason(std::string_view letter, char32_t value) {
    // Large enough for any 32-bit value: "U+" with eight digits and the end mark takes 11. Shorter
    // values are padded to four digits, as in U+00E9.
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(value));
    return "holds \"" + shown(letter) + "\" (" + number + "), a letter outside ASCII; names must be ASCII";
}

// Reasons that concern the path on its own.
std::vector<std::string> partProblems(std::string_view path) {
    std::vector<std::string> reasons;
    std::set<std::string> seen;
    // Drops a repeated reason but keeps the order of discovery, so a name with three blanks
    // reports the blank once.
    auto add = [&](std::string reason) {
        if (seen.insert(reason).second) reasons.push_back(std::move(reason));
    };
    std::size_t start = 0;
    // For "a/b" the parts start at 0 and 2, and the next start, 4, passes the size and ends the
    // loop. With <= an empty part after a final slash is visited too.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        bool nonAsciiNamed = false;
        for (std::size_t at = 0; at < part.size();) {
            const unsigned char c = static_cast<unsigned char>(part[at]);
            // A byte that does not begin a readable code point falls through to the plain
            // character test, which reports it as non-ASCII and moves on by one byte.
            const auto point = c >= 0x80 ? codePointAt(part, at) : std::nullopt;
            if (point) {
                if (!nonAsciiNamed) add(nonAsciiReason(part.substr(at, point->bytes), point->value));
                nonAsciiNamed = true;
                at += point->bytes;
                continue;
            }
            if (!isAllowedCharacter(c)) add("holds " + describeCharacter(c));
            ++at;
        }
        if (core::isWindowsDeviceName(part)) add("\"" + std::string(part) + "\" is a Windows device name");
        if (core::isReservedName(part))
            add("\"" + std::string(part) + "\" begins with \"" + std::string(core::reservedNamePrefix) +
                "\", kept for the launcher's own files");
        if (core::endsInDotOrBlank(part)) add("\"" + std::string(part) + "\" ends in \".\" or a blank");
        if (part.size() > longestPart)
            add("a name of " + std::to_string(part.size()) + " characters is longer than " +
                std::to_string(longestPart));
        start = end + 1;
    }
    return reasons;
}

}  // namespace

std::vector<std::string> unpublishableNames(const std::vector<std::string>& relativePaths) {
    std::map<std::string, std::vector<std::string>> reasons;
    std::map<std::string, std::vector<std::string>> byLowerCase;
    std::set<std::string> lowerFolders;
    for (const auto& path : relativePaths) {
        for (auto& reason : partProblems(path)) reasons[path].push_back(std::move(reason));
        byLowerCase[lowerCase(path)].push_back(path);
        // Collects every folder above the file: "a/b/c" adds "a" and "a/b" but not the path
        // itself.
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            lowerFolders.insert(lowerCase(path.substr(0, slash)));
        }
        // Without a slash, find gives npos and substr takes the whole path, so this covers
        // top-level files as well as folders.
        if (lowerCase(path.substr(0, path.find('/'))) == core::patchListName) {
            reasons[path].push_back("takes the name of the patch list");
        }
    }
    for (const auto& [lower, paths] : byLowerCase) {
        if (paths.size() < 2) continue;
        for (const auto& path : paths) reasons[path].push_back("differs from another path only in letter case");
    }
    for (const auto& path : relativePaths) {
        // A file "data" would get the stream "data.zip", which clashes with the folder of a path
        // such as "data.zip/x". It needs the complete folder set, hence the second pass.
        if (lowerFolders.count(core::streamPathFor(lowerCase(path)))) {
            reasons[path].push_back("its stream \"" + core::streamPathFor(shown(path)) +
                                    "\" would collide with a folder of that name");
        }
    }
    std::vector<std::string> messages;
    for (const auto& [path, pathReasons] : reasons) {
        std::string message = shown(path) + ":";
        for (std::size_t i = 0; i < pathReasons.size(); ++i) message += (i ? "; " : " ") + pathReasons[i];
        messages.push_back(std::move(message));
    }
    return messages;
}

}  // namespace arvenhold::publish
