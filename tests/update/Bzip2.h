#pragma once

#include <bzlib.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace arvenhold::testing {

// One bzip2 stream holding `data`, in blocks of `level` * 100,000 bytes.
inline std::string bzip2(const std::string& data, int level = 9) {
    unsigned size = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
    std::string out(size, '\0');
    int result = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                          static_cast<unsigned>(data.size()), level, 0, 0);
    if (result != BZ_OK) throw std::runtime_error("bzip2 compression failed");
    out.resize(size);
    return out;
}

// Reproducible bytes that do not compress to nothing.
inline std::string patternBytes(std::size_t size, unsigned seed = 1) {
    std::string out(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (auto& c : out) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>((state >> 16) % 7 == 0 ? state >> 8 : 'a' + (state >> 20) % 4);
    }
    return out;
}

// Bytes that do not compress: their stream is as long as they are.
inline std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const auto word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

}  // namespace arvenhold::testing
