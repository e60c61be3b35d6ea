#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace arvenhold::core {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 through libsodium, as the release manifest lists every published
// file: 64 lower-case hexadecimal digits. Any thread; one object per stream.
class Sha256 {
public:
    Sha256();
    void update(std::string_view bytes);
    // The digest of everything fed so far; the object is spent afterwards.
    std::string finishHex();
    // The same as 32 bytes.
    Sha256Digest finish();

private:
    alignas(64) unsigned char state_[128];
};

std::string sha256Hex(std::string_view bytes);

}  // namespace arvenhold::core
