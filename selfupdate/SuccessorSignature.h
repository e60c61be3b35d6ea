#pragma once

#include <filesystem>
#include <string>

namespace arvenhold::selfupdate {

// True when `signature` is the 64-byte Ed25519ph signature (Ed25519 over the
// SHA-512 prehash of the whole content, libsodium's crypto_sign_init /
// update / final) of `file` under the public key `publicKeyHex` (64 hex
// digits). The file is read in small pieces, so memory stays small
// whatever its size. Any thread.
// An empty or malformed key, a signature of another length or a file that
// cannot be read all give false.
// True when `publicKeyHex` is a key that hasValidSignature can check with
// (64 hex digits). Without one no successor can ever be accepted.
bool isUsablePublicKey(const std::string& publicKeyHex);

bool hasValidSignature(const std::filesystem::path& file, const std::string& signature,
                       const std::string& publicKeyHex);

}  // namespace arvenhold::selfupdate
