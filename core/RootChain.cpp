/*
 * Finds the newest root document a host offers, trusting each one only through the one before it.
 * fetchRoot turns a version number into a parsed document, or nothing when the fetch finds none.
 * findAnchorRoot uses it to locate the document that matches a known key, and walkRootChain climbs
 * from a trusted document, asking followsRoot before every step.
 */
#include "core/RootChain.h"

#include "core/FieldLines.h"

namespace arvenhold::core {

namespace {

std::optional<RootDocument> fetchRoot(std::uint64_t version, const RootFetch& fetch) {
    const std::optional<std::string> bytes = fetch(version);
    if (!bytes) return std::nullopt;
    try {
        RootDocument root = parseRootDocument(*bytes);
        // The document must name the version it was asked for, so a host cannot pass off version 3
        // under the path of version 2.
        if (root.version != version) throw DocumentFormatError("it names version " + std::to_string(root.version));
        return root;
    } catch (const DocumentFormatError& error) {
        throw RootChainError("the root document " + rootDocumentPath(version) + " is malformed: " + error.what());
    }
}

}  // namespace

bool followsRoot(const RootDocument& current, const RootDocument& next) {
    // The old key's signature hands trust on, and the new key's shows that its holder took part.
    return next.version == current.version + 1 && next.isSignedBy(current.rootKey) && next.isSignedBy(next.rootKey);
}

RootDocument findAnchorRoot(const Ed25519PublicKey& anchor, const RootFetch& fetch) {
    for (std::uint64_t version = 1; version <= maxRootSteps; ++version) {
        std::optional<RootDocument> root = fetchRoot(version, fetch);
        // Versions are expected without gaps, so the first missing one ends the search.
        if (!root) break;
        if (root->rootKey == anchor && root->isSignedBy(anchor)) return std::move(*root);
    }
    throw RootChainError("the download host has no root document signed by the trusted root key");
}

RootDocument walkRootChain(RootDocument trusted, const RootFetch& fetch) {
    // One fetch more than steps: the document after the last allowed step
    // must be missing, or the chain is too long.
    for (int step = 0;; ++step) {
        std::optional<RootDocument> next = fetchRoot(trusted.version + 1, fetch);
        if (!next) return trusted;
        // Started at version 1, 64 steps lead to version 65; if version 66 exists too, this throws
        // and the subtraction gives the starting version 1.
        if (step == maxRootSteps) {
            throw RootChainError("the root documents go on for more than " + std::to_string(maxRootSteps) +
                                 " steps from version " + std::to_string(trusted.version - maxRootSteps));
        }
        if (!followsRoot(trusted, *next)) {
            throw RootChainError("the root document " + rootDocumentPath(next->version) +
                                 " is not signed by both the old and the new root key");
        }
        trusted = std::move(*next);
    }
}

}  // namespace arvenhold::core
