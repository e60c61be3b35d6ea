#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/RootDocument.h"

namespace arvenhold::core {

// Following the root documents from a trusted one to the newest, as pure
// logic over fetched bytes: the caller supplies the fetch, so the same code
// runs over HTTP in the engine and over strings in the tests.

// A walk follows at most this many steps (version to version + 1) from the
// root it starts at; it fetches one document more to see that the chain ends.
inline constexpr int maxRootSteps = 64;

// The bytes of metadata/root/<version>.root (at most maxRootDocumentBytes;
// the fetch caps them), or nothing when the host has no such document (404).
// Throws on any other failure, which ends the walk with it.
using RootFetch = std::function<std::optional<std::string>(std::uint64_t version)>;

// A broken link, a document that breaks its format, or a chain too long.
struct RootChainError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// True when `next` may follow `current`: version current + 1, signed both
// by the current root key and by its own.
bool followsRoot(const RootDocument& current, const RootDocument& next);

// Starts at the root version whose Root-Key is `anchor` (the key built into
// the launcher or given with --trust-root) and signed by it, looking from
// 1.root upwards; the documents before it are only read, never trusted.
// Throws RootChainError when no such document is found within maxRootSteps.
RootDocument findAnchorRoot(const Ed25519PublicKey& anchor, const RootFetch& fetch);

// The newest root that `trusted` leads to: fetches version + 1 until the
// host has none, each step checked with followsRoot. Throws RootChainError
// on the first bad step, so a forged document never becomes trusted, and
// when the chain goes on past maxRootSteps steps.
RootDocument walkRootChain(RootDocument trusted, const RootFetch& fetch);

}  // namespace arvenhold::core
