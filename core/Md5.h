#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace arvenhold::update {

// MD5 of RFC 1321.
using Digest = std::array<std::uint8_t, 16>;

class Md5 {
public:
    Md5();
    ~Md5();  // wipes the state
    void update(const void* data, std::size_t size);
    Digest finish();  // padding and length; the state is wiped afterwards, so
                      // the object is spent

private:
    void transform(const std::uint8_t* blocks, std::size_t count);
    void wipe();

    std::uint32_t state_[4];
    std::uint32_t count_[2];  // bits fed so far, low word first
    std::uint8_t buffer_[64];
};

// Digest of a whole file; throws std::system_error when it cannot be opened or read.
Digest fileDigest(const std::filesystem::path& file);
// The same, but `stopRequested` is polled before every piece read (1 MiB),
// and once it is true the file is left unread: nothing is returned.
std::optional<Digest> fileDigest(const std::filesystem::path& file, const std::function<bool()>& stopRequested);
// Digest of a stream's whole content from its first byte; the position is put
// back where it was, also when reading fails.
Digest streamDigest(std::istream& stream);
// 32 upper-case hexadecimal digits, byte 0 first, high nibble first.
std::string digestText(const Digest& digest);
// The digest that a text of exactly 32 hexadecimal digits (either case)
// stands for; nothing for any other text.
std::optional<Digest> parseDigestText(std::string_view text);

}  // namespace arvenhold::update
