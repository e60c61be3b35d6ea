/*
 * Keeps the signing choices of an output folder in a small text file and reads them back. Writer
 * and reader share the two prefixes below, so both must change together. A field that is unset
 * gets no line, and a missing line leaves its field unset.
 */
#include "tools/publish/SigningSettings.h"

#include <sstream>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "tools/publish/FileHelpers.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

// The trailing space is part of the prefix: the value starts right after it, and a line without it
// is refused.
constexpr std::string_view keyField = "Manifest-Key: ";
constexpr std::string_view originField = "Origin: ";

bool holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

fs::path signingSettingsFile(const fs::path& outDir) { return outDir / std::string(stateFolderName) / "signing"; }

SigningSettings readSigningSettings(const fs::path& outDir) {
    SigningSettings settings;
    const fs::path file = signingSettingsFile(outDir);
    if (!fs::exists(file)) return settings;
    std::istringstream lines(readWholeFile(file));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(keyField)) {
            settings.manifestKey = fs::path(line.substr(keyField.size()));
        } else if (line.starts_with(originField)) {
            // If a field has two lines, the last one wins.
            settings.origin = line.substr(originField.size());
        } else if (!line.empty()) {
            throw std::runtime_error(file.string() + " holds a line it should not: " + line);
        }
    }
    return settings;
}

void writeSigningSettings(const fs::path& outDir, const SigningSettings& settings) {
    std::string text;
    if (settings.manifestKey) {
        const std::string key = settings.manifestKey->string();
        // A break would split the value, and the reader would refuse the rest or take it for
        // another field.
        if (holdsLineBreak(key)) throw std::runtime_error("a key file path cannot hold a line break: " + key);
        text += std::string(keyField) + key + "\n";
    }
    if (settings.origin) {
        if (holdsLineBreak(*settings.origin)) throw std::runtime_error("an origin cannot hold a line break");
        text += std::string(originField) + *settings.origin + "\n";
    }
    const fs::path file = signingSettingsFile(outDir);
    // The first signed publish may come before the state folder exists; an existing folder is no
    // error.
    fs::create_directories(file.parent_path());
    platform::writeFileAtomically(file, text);
}

}  // namespace arvenhold::publish
