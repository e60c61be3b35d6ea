#include "update/InverseBwt.h"

namespace arvenhold::update::bzip2 {

// Row i's last byte c is the first byte of row next(i) = the start of c's
// rows in the first column plus the number of c before i. Each entry packs
// a byte with the index of the row to visit after it: forward[next(i)]
// gets i beside its own byte (the row following it in the text), and
// backward[i] gets next(i) beside row i's last byte (the one before it).
void inverseBwt(std::uint32_t* forward, std::uint32_t* backward, const std::array<std::uint32_t, 256>& counts,
                std::uint32_t length, std::uint32_t origin, std::uint8_t* out) {
    std::array<std::uint32_t, 256> start;
    std::uint32_t sum = 0;
    for (int c = 0; c < 256; ++c) {
        start[c] = sum;
        sum += counts[c];
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t c = forward[i] & 0xff;
        const std::uint32_t next = start[c]++;
        forward[next] |= i << 8;
        backward[i] = next << 8 | c;
    }
    const std::uint32_t half = length / 2;
    std::uint32_t ahead = forward[origin] >> 8;
    std::uint32_t behind = origin;
    std::uint32_t back = length;
    for (std::uint32_t k = 0; k < half; ++k) {
        const std::uint32_t a = forward[ahead];
        const std::uint32_t b = backward[behind];
        out[k] = static_cast<std::uint8_t>(a);
        out[--back] = static_cast<std::uint8_t>(b);
        ahead = a >> 8;
        behind = b >> 8;
    }
    if (back > half) out[half] = static_cast<std::uint8_t>(forward[ahead]);
}

}  // namespace arvenhold::update::bzip2
