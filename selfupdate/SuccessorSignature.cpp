/*
 * Checks a downloaded file against a detached signature. The key text is parsed, the file is fed
 * piece by piece into libsodium's running hash, and the final step compares the result with
 * signature and key. Every failure on the way gives false, so a caller cannot tell a bad key from
 * an unreadable file.
 */
#include "selfupdate/SuccessorSignature.h"

#include <sodium.h>

#include <array>
#include <fstream>
#include <optional>
#include <vector>

namespace arvenhold::selfupdate {
namespace {

using PublicKey = std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>;

// The file is read in pieces of this size: memory stays small whatever the
// successor's size.
constexpr std::size_t readPieceSize = 1 << 16;

std::optional<PublicKey> parsePublicKey(const std::string& hex) {
    PublicKey key{};
    if (hex.size() != 2 * key.size()) return std::nullopt;
    std::size_t length = 0;
    const char* end = nullptr;
    // Decoding stops at the first character that is not a hex digit, so the end pointer must have
    // reached the end of the text.
    if (sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
        length != key.size() || end != hex.data() + hex.size())
        return std::nullopt;
    return key;
}

// Feeds the whole file to the prehash; false when it cannot be read.
bool hashFile(const std::filesystem::path& file, crypto_sign_state& state) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> piece(readPieceSize);
    // The last, shorter read fails but still delivers bytes: 70000 bytes come as 65536 and then
    // 4464.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                           static_cast<unsigned long long>(in.gcount()));
    // Reaching the end of the file also sets the fail state, so only a real read error counts.
    return !in.bad();
}

}  // namespace

bool isUsablePublicKey(const std::string& publicKeyHex) {
    return sodium_init() >= 0 && parsePublicKey(publicKeyHex).has_value();
}

bool hasValidSignature(const std::filesystem::path& file, const std::string& signature,
                       const std::string& publicKeyHex) {
    // The length test also ensures that the copy below fits its array.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES) return false;
    auto key = parsePublicKey(publicKeyHex);
    if (!key) return false;
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!hashFile(file, state)) return false;
    std::array<unsigned char, crypto_sign_BYTES> bytes{};
    std::copy(signature.begin(), signature.end(), bytes.begin());
    return crypto_sign_final_verify(&state, bytes.data(), key->data()) == 0;
}

}  // namespace arvenhold::selfupdate
