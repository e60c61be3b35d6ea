#include "selfupdate/SuccessorSignature.h"

#include <sodium.h>

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace arvenhold::selfupdate {
namespace {

using PublicKey = std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>;

std::optional<PublicKey> parsePublicKey(const std::string& hex) {
    PublicKey key{};
    if (hex.size() != 2 * key.size()) return std::nullopt;
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
        length != key.size() || end != hex.data() + hex.size())
        return std::nullopt;
    return key;
}

std::optional<std::vector<unsigned char>> readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return content;
}

}  // namespace

bool hasValidSignature(const std::filesystem::path& file, const std::string& signature,
                       const std::string& publicKeyHex) {
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES) return false;
    auto key = parsePublicKey(publicKeyHex);
    if (!key) return false;
    auto content = readWholeFile(file);
    if (!content) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       content->data(), content->size(), key->data()) == 0;
}

}  // namespace arvenhold::selfupdate
