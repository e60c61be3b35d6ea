/*
 * Writes, signs and reads root documents as exact text, so that a signature is checked over the
 * very bytes it was made for. A document starts as rootSignedText and gains a line with each
 * appendRootSignature call. parseRootDocument splits it again into keys, signatures and
 * signedText, and isSignedBy later verifies against that stored text. Parsing alone says nothing
 * about who signed.
 */
#include "core/RootDocument.h"

#include "core/FieldLines.h"

namespace arvenhold::core {

namespace {

constexpr std::string_view signatureField = "Signature";

Ed25519PublicKey keyField(FieldLines& lines, std::string_view name) {
    const auto key = parsePublicKeyHex(lines.take(name));
    if (!key) throw DocumentFormatError("the field " + std::string(name) + " is not a 64-digit lower-case key");
    return *key;
}

RootDocument::Signature signatureLine(std::string_view value) {
    RootDocument::Signature signature;
    // The key is taken off the front of the value, so what is left for the hexadecimal parse below
    // is the signature.
    const auto key = parsePublicKeyHex(takeWord(value, "the signing key"));
    if (!key) throw DocumentFormatError("a signing key is not a 64-digit lower-case key");
    signature.key = *key;
    // The string gets its full 64 bytes first because the parse writes straight into its buffer.
    signature.bytes.assign(ed25519SignatureBytes, '\0');
    if (!parseLowerHex(value, reinterpret_cast<unsigned char*>(signature.bytes.data()), ed25519SignatureBytes)) {
        throw DocumentFormatError("a signature is not 128 lower-case hexadecimal digits");
    }
    return signature;
}

}  // namespace

bool RootDocument::isSignedBy(const Ed25519PublicKey& key) const {
    for (const Signature& signature : signatures) {
        // Comparing keys first skips the costly verification for other signers; a matching line
        // that fails to verify does not end the search.
        if (signature.key == key && verifyEd25519(signedText, signature.bytes, key)) return true;
    }
    return false;
}

std::string rootDocumentPath(std::uint64_t version) {
    return std::string(metadataFolder) + "/root/" + std::to_string(version) + ".root";
}

std::string rootSignedText(std::uint64_t version, const Ed25519PublicKey& rootKey, const Ed25519PublicKey& manifestKey,
                           const Ed25519PublicKey& successorKey) {
    return "Arvenhold-Root: " + std::to_string(rootFormatVersion) + "\nVersion: " + std::to_string(version) +
           "\nRoot-Key: " + lowerHex(rootKey.data(), rootKey.size()) +
           "\nManifest-Key: " + lowerHex(manifestKey.data(), manifestKey.size()) +
           "\nSuccessor-Key: " + lowerHex(successorKey.data(), successorKey.size()) + "\n";
}

std::string appendRootSignature(const std::string& document, const Ed25519SecretKey& signer) {
    // The leading line feed makes the search match only at the start of a line. The cut at
    // firstSignature + 1 keeps that line feed, which belongs to the signed text. A second signer
    // therefore signs the same bytes as the first, not the first signature.
    const std::size_t firstSignature = document.find("\n" + std::string(signatureField) + ": ");
    const std::string signedText =
        firstSignature == std::string::npos ? document : document.substr(0, firstSignature + 1);
    const Ed25519PublicKey key = publicKeyOf(signer);
    return document + std::string(signatureField) + ": " + lowerHex(key.data(), key.size()) + " " +
           lowerHex(signEd25519(signedText, signer)) + "\n";
}

RootDocument parseRootDocument(std::string_view text) {
    if (text.size() > maxRootDocumentBytes) throw DocumentFormatError("the root document is too large");
    FieldLines lines(text);
    if (lines.take("Arvenhold-Root") != std::to_string(rootFormatVersion)) {
        throw DocumentFormatError("the root document has an unknown format version");
    }
    RootDocument root;
    root.version = parseDecimal(lines.take("Version"), "the root version");
    if (root.version == 0) throw DocumentFormatError("root versions start at 1");
    root.rootKey = keyField(lines, "Root-Key");
    root.manifestKey = keyField(lines, "Manifest-Key");
    root.successorKey = keyField(lines, "Successor-Key");
    // Must come after Successor-Key and before the first Signature line is taken, since it copies
    // what has been consumed so far.
    root.signedText = std::string(text.substr(0, lines.consumed(text)));
    while (!lines.atEnd()) {
        // Tested before the push, so two signatures are accepted and a third line throws.
        if (root.signatures.size() == maxRootSignatures)
            throw DocumentFormatError("the root document has too many signatures");
        root.signatures.push_back(signatureLine(lines.take(signatureField)));
    }
    if (root.signatures.empty()) throw DocumentFormatError("the root document is not signed");
    return root;
}

}  // namespace arvenhold::core
