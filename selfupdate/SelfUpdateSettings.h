#pragma once

#include "arvenhold/BuildSettings.h"
#include "core/TrustedRelease.h"

#include <cstdint>
#include <filesystem>
#include <optional>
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
    // The root key (64 lower-case hex digits) that release manifests are
    // trusted under. Set, the check believes only the download host's signed
    // release manifest: a successor is taken only when the manifest lists it
    // with a greater version, by its size and SHA-256, signed by the root's
    // Successor-Key (which then replaces publicKeyHex). Empty: the unsigned
    // version text is compared as before.
    std::string rootKeyHex = build::rootPublicKeyHex;
    // With rootKeyHex: the download host's release manifest, already
    // believed in this start (the window's server list fetch), which the
    // check then uses instead of fetching and checking it again. Nothing:
    // the check establishes it itself.
    std::optional<core::TrustedRelease> believedRelease;
    // The largest successor downloaded; a longer one is broken off and
    // deleted, so a hostile host cannot fill the disk with it.
    std::uint64_t successorMaxBytes = build::successorMaxBytes;
    // Where the successor and the restart script go. Empty: the directory of
    // the running executable, which is what the restart replaces.
    std::filesystem::path installDirectory;
    // The working directory the launcher was started with, where the
    // successor starts after the hand-over. Empty: the install directory.
    std::filesystem::path startDirectory;
    // A package manager owns the launcher's file: the launcher never
    // replaces itself.
    bool packaged = build::packaged;
};

}  // namespace arvenhold::selfupdate
