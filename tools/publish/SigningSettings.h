#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tools/publish/StateFolder.h"

namespace arvenhold::publish {

// What OUT_DIR remembers of its signed publish, so that a later command
// signs with the same key for the same download host without being told
// again: the path of the manifest key file (never the key itself) and the
// origin. Kept in OUT_DIR/.arvenhold-publish/signing as "Manifest-Key: PATH"
// and "Origin: HOST" lines. Main thread of the tool; failures throw
// std::runtime_error naming the file.
struct SigningSettings {
    std::optional<std::filesystem::path> manifestKey;  // absolute
    std::optional<std::string> origin;
};

std::filesystem::path signingSettingsFile(const std::filesystem::path& outDir);

// Empty settings when the file does not exist.
SigningSettings readSigningSettings(const std::filesystem::path& outDir);

void writeSigningSettings(const std::filesystem::path& outDir, const SigningSettings& settings);

}  // namespace arvenhold::publish
