#pragma once

#include <string>
#include <string_view>

namespace arvenhold::core {

// SHA-256 through libsodium, as the release manifest lists every published
// file: 64 lower-case hexadecimal digits. Any thread; one object per stream.
class Sha256 {
public:
    Sha256();
    void update(std::string_view bytes);
    // The digest of everything fed so far; the object is spent afterwards.
    std::string finishHex();

private:
    alignas(64) unsigned char state_[128];
};

std::string sha256Hex(std::string_view bytes);

}  // namespace arvenhold::core
