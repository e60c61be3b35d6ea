#pragma once

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace arvenhold::testing {

// A fresh Ed25519 key pair, signing the way the publisher does: Ed25519ph,
// a signature over the SHA-512 prehash of the file.
class SigningKey {
public:
    SigningKey() {
        if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
        crypto_sign_keypair(publicKey_, secretKey_);
    }

    std::string sign(const std::string& content) const {
        crypto_sign_state state;
        crypto_sign_init(&state);
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(content.data()), content.size());
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_final_create(&state, signature, nullptr, secretKey_);
        return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
    }

    // Plain Ed25519 over the whole content: the format that is not accepted.
    std::string signWhole(const std::string& content) const {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                             secretKey_);
        return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
    }

    std::string publicKeyHex() const {
        char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
        sodium_bin2hex(hex, sizeof hex, publicKey_, sizeof publicKey_);
        return hex;
    }

    static std::string upperCase(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return text;
    }

private:
    unsigned char publicKey_[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey_[crypto_sign_SECRETKEYBYTES];
};

}  // namespace arvenhold::testing
