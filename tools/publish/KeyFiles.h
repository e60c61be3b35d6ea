#pragma once

#include <filesystem>
#include <string>

#include "core/Ed25519.h"

namespace arvenhold::publish {

// Key files, the same for every role (root, manifest, successor). The secret
// key file holds libsodium's 64-byte Ed25519 secret key (the 32-byte seed
// followed by the 32-byte public key) written as 128 lower-case hexadecimal
// digits and a line feed. It is created with mode 0600 and never
// overwritten; a secret key file that others may read is refused.
// KEYFILE.pub holds the 32-byte public key as 64 lower-case hexadecimal
// digits and a line feed. Main thread of the tool; failures throw
// std::runtime_error or std::system_error naming the file.

// Makes a new key pair; returns the public key in hexadecimal.
std::string generateKeyPair(const std::filesystem::path& keyFile);

// Reads a secret key file and checks its public half against its seed.
void readSecretKey(const std::filesystem::path& keyFile, core::Ed25519SecretKey& key);

// Reads KEYFILE.pub (or any file holding one public key line).
core::Ed25519PublicKey readPublicKeyFile(const std::filesystem::path& file);

std::filesystem::path publicKeyFileFor(const std::filesystem::path& keyFile);

}  // namespace arvenhold::publish
