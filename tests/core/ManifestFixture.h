#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/Ed25519.h"
#include "core/ReleaseManifest.h"
#include "core/RootChain.h"
#include "core/RootDocument.h"
#include "core/Sha256.h"
#include "core/UtcTimeText.h"

namespace arvenhold::testing {

// A key pair made fresh for one test.
struct TestKey {
    std::unique_ptr<core::Ed25519SecretKey> secret = std::make_unique<core::Ed25519SecretKey>();
    core::Ed25519PublicKey key = core::generateEd25519KeyPair(*secret);
};

// One publisher's keys and root documents, served from a map as a download
// host would serve metadata/root/N.root.
struct TestPublisher {
    TestKey manifestKey;
    TestKey successorKey;
    std::map<std::uint64_t, std::string> roots;

    // Root version 1, signed by its own key.
    void makeFirstRoot(const TestKey& root) {
        roots[1] = core::appendRootSignature(core::rootSignedText(1, root.key, manifestKey.key, successorKey.key),
                                             *root.secret);
    }
    // The next root version, signed by the old and the new key.
    void rotate(const TestKey& oldRoot, const TestKey& newRoot, const TestKey& newManifestKey) {
        const std::uint64_t version = roots.rbegin()->first + 1;
        const std::string text = core::rootSignedText(version, newRoot.key, newManifestKey.key, successorKey.key);
        roots[version] = core::appendRootSignature(core::appendRootSignature(text, *oldRoot.secret), *newRoot.secret);
    }
    core::RootFetch fetch() const {
        return [this](std::uint64_t version) -> std::optional<std::string> {
            const auto at = roots.find(version);
            if (at == roots.end()) return std::nullopt;
            return at->second;
        };
    }
};

inline constexpr std::int64_t testNow = 1'800'000'000;  // 2027-01-15T08:00:00Z

// A manifest for host "dl.test" under root 1, issued now, valid a week.
inline core::ReleaseManifest sampleManifest() {
    core::ReleaseManifest manifest;
    manifest.origin = "dl.test:8080";
    manifest.rootVersion = 1;
    manifest.sequence = 7;
    manifest.issued = testNow;
    manifest.expires = testNow + 7 * 86400;
    manifest.launcher = core::ManifestLauncher{"1.1.0", 6, core::sha256Hex("binary")};
    manifest.files = {
        {"Settings.txt", 5, core::sha256Hex("hosts")},
        {"Version.txt", 5, core::sha256Hex("1.1.0")},
        {"patchlist_1/patchlist.patchl", 4, core::sha256Hex("list")},
        {"patchlist_1/system/game.exe.zip", 6, core::sha256Hex("stream"), 20},
    };
    return manifest;
}

}  // namespace arvenhold::testing
