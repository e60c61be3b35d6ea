#pragma once

#include "arvenhold/BuildSettings.h"

#include <filesystem>
#include <string>

namespace arvenhold::selfupdate {

// What a version check compares with and trusts. The defaults are the
// values this launcher was built with; tests and tools replace them.
struct SelfUpdateSettings {
    // The launcher's own version text.
    std::string currentVersion = build::currentVersion;
    // Ed25519 public key, 64 hex digits, that every successor must be signed
    // with. Empty: no successor is ever accepted.
    std::string publicKeyHex = build::updatePublicKeyHex;
    // Where the successor and the restart script go. Empty: the directory of
    // the running executable, which is what the restart replaces.
    std::filesystem::path installDirectory;
    // A package manager owns the launcher's file: the launcher never
    // replaces itself.
    bool packaged = build::packaged;
};

}  // namespace arvenhold::selfupdate
