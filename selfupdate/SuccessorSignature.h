#pragma once

#include <filesystem>
#include <string>

namespace arvenhold::selfupdate {

// True when `signature` is the 64-byte Ed25519 detached signature of the whole
// content of `file` under the public key `publicKeyHex` (64 hex digits).
// An empty or malformed key, a signature of another length or a file that
// cannot be read all give false.
bool hasValidSignature(const std::filesystem::path& file, const std::string& signature,
                       const std::string& publicKeyHex);

}  // namespace arvenhold::selfupdate
