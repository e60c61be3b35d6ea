/*
 * Computes SHA-256 with libsodium, keeping the library's state in a plain byte buffer so that the
 * header needs no libsodium include. Feed data with update, then finish once.
 */
#include "core/Sha256.h"

#include <sodium.h>

#include <stdexcept>

#include "core/Ed25519.h"

namespace arvenhold::core {

namespace {

crypto_hash_sha256_state* stateOf(unsigned char* bytes) { return reinterpret_cast<crypto_hash_sha256_state*>(bytes); }

// The buffer in the class must hold the whole libsodium state; a larger state stops the build here
// instead of overrunning it.
static_assert(sizeof(crypto_hash_sha256_state) <= 128);

}  // namespace

Sha256::Sha256() {
    // Only a negative result is a failure: sodium_init returns 1 when it has already run.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    crypto_hash_sha256_init(stateOf(state_));
}

void Sha256::update(std::string_view bytes) {
    crypto_hash_sha256_update(stateOf(state_), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Sha256::finishHex() {
    const Sha256Digest digest = finish();
    return lowerHex(digest.data(), digest.size());
}

Sha256Digest Sha256::finish() {
    static_assert(sizeof(Sha256Digest) == crypto_hash_sha256_BYTES);
    Sha256Digest digest;
    crypto_hash_sha256_final(stateOf(state_), digest.data());
    return digest;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.finishHex();
}

}  // namespace arvenhold::core
