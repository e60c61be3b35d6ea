#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Ed25519.h"

namespace arvenhold::core {

// A root document, metadata/root/N.root on the download host: which keys
// the launcher trusts at root version N. Exact text (every line ends in one
// line feed, keys in lower-case hexadecimal):
//
//   Arvenhold-Root: 1
//   Version: N
//   Root-Key: <the root key of version N>
//   Manifest-Key: <the key that signs release.manifest>
//   Successor-Key: <the key that signs new_version.new>
//   Signature: <signing root key> <its 128-digit signature of the lines above>
//   (a second Signature line)
//
// The signed text is everything before the first Signature line. Version 1
// carries one signature, by its own root key; every later version carries
// two, by the previous root key and then by its own.
struct RootDocument {
    struct Signature {
        Ed25519PublicKey key{};
        std::string bytes;  // 64 raw bytes
    };

    std::uint64_t version = 0;
    Ed25519PublicKey rootKey{};
    Ed25519PublicKey manifestKey{};
    Ed25519PublicKey successorKey{};
    std::string signedText;
    std::vector<Signature> signatures;

    // True when one of the signatures is by `key` and holds over signedText.
    bool isSignedBy(const Ed25519PublicKey& key) const;
};

inline constexpr int rootFormatVersion = 1;
// The folder of the download host that holds root/<version>.root.
inline constexpr std::string_view metadataFolder = "metadata";
inline constexpr std::size_t maxRootDocumentBytes = 4096;
inline constexpr std::size_t maxRootSignatures = 2;

// "metadata/root/<version>.root", relative to the download host's root.
std::string rootDocumentPath(std::uint64_t version);

// The signed text of a root document of these keys.
std::string rootSignedText(std::uint64_t version, const Ed25519PublicKey& rootKey, const Ed25519PublicKey& manifestKey,
                           const Ed25519PublicKey& successorKey);

// Appends one Signature line by `signer` to a document (signed text plus any
// earlier signatures).
std::string appendRootSignature(const std::string& document, const Ed25519SecretKey& signer);

// Throws DocumentFormatError for anything but the exact text above within
// maxRootDocumentBytes. Signatures are parsed, not checked.
RootDocument parseRootDocument(std::string_view text);

}  // namespace arvenhold::core
