#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Ed25519.h"

namespace arvenhold::publish {

// Key files of the three roles. The secret key file starts with a header
// line naming its role ("arvenhold root secret key", "... manifest ...",
// "... successor ..."), then holds libsodium's 64-byte Ed25519 secret key
// (the 32-byte seed followed by the 32-byte public key) as 128 lower-case
// hexadecimal digits and a line feed. Files written before the header
// existed hold the digits alone; they are still read, and their role is
// then unknown. The file is created with mode 0600 and never overwritten; a
// secret key file that others may read is refused. KEYFILE.pub holds the
// 32-byte public key as 64 lower-case hexadecimal digits and a line feed
// (one line, so it can be given to the launcher's build and to
// arvenhold-patch --trust-root as it is). Main thread of the tool; failures
// throw std::runtime_error or std::system_error naming the file.

enum class KeyRole { root, manifest, successor };

std::string_view roleName(KeyRole role);
// The role of "root", "manifest" or "successor".
std::optional<KeyRole> roleNamed(std::string_view name);

// Makes a new key pair; returns the public key in hexadecimal.
std::string generateKeyPair(const std::filesystem::path& keyFile, KeyRole role);

// Reads a secret key file and checks its public half against its seed. A
// file whose header names another role than `expected` is refused with both
// roles named; so is a public key file given in its place.
void readSecretKey(const std::filesystem::path& keyFile, KeyRole expected, core::Ed25519SecretKey& key);

// Reads KEYFILE.pub (or any file holding one public key line).
core::Ed25519PublicKey readPublicKeyFile(const std::filesystem::path& file);

std::filesystem::path publicKeyFileFor(const std::filesystem::path& keyFile);

}  // namespace arvenhold::publish
