/*
 * Computes MD5 digests of memory, files and streams and converts them to and from hexadecimal
 * text. Md5::update() gathers input into 64-byte blocks for transform(), which folds them into
 * four state words; finish() pads through update() itself, reads the digest from those words and
 * wipes the object. An object therefore takes its update() calls first and one finish() last.
 * fileDigest and streamDigest feed it piece by piece from a read buffer that each thread has once.
 */
#include "core/Md5.h"

#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace arvenhold::update {
namespace {

// c must lie in 1 to 31, because shifting a 32-bit value by 32 is undefined; the rounds pass 4 to
// 23.
inline std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// Building the word from single bytes works on either byte order and for an unaligned p: the bytes
// 01 02 03 04 give 0x04030201.
inline std::uint32_t loadLittleEndian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The four rounds of RFC 1321. Each step adds the message word and the
// constant first, so that only the round function and the rotation wait for
// the previous step's result; G is split into two terms whose first does not
// need that result at all.
#define MD5_STEP_F(a, b, c, d, word, constant, shift) \
    (a) += (word) + (constant);                       \
    (a) += (d) ^ ((b) & ((c) ^ (d)));                 \
    (a) = rotl((a), (shift)) + (b)
// The two masked terms never share a set bit, as one needs d's bit clear and the other needs it
// set, so adding both equals adding their OR.
#define MD5_STEP_G(a, b, c, d, word, constant, shift) \
    (a) += (word) + (constant);                       \
    (a) += (c) & ~(d);                                \
    (a) += (b) & (d);                                 \
    (a) = rotl((a), (shift)) + (b)
#define MD5_STEP_H(a, b, c, d, word, constant, shift) \
    (a) += (word) + (constant);                       \
    (a) += (b) ^ ((c) ^ (d));                         \
    (a) = rotl((a), (shift)) + (b)
#define MD5_STEP_I(a, b, c, d, word, constant, shift) \
    (a) += (word) + (constant);                       \
    (a) += (c) ^ ((b) | ~(d));                        \
    (a) = rotl((a), (shift)) + (b)
// Expands to several statements, so a step cannot be the body of an unbraced if.
#define MD5_STEP(f, a, b, c, d, word, constant, shift) MD5_STEP_##f(a, b, c, d, word, constant, shift)

// Read buffer of one digest call: large reads keep system calls out of the
// way; the buffer lives with the thread so nothing is allocated per call.
constexpr std::size_t readBufferSize = 1 << 20;

// Both digest loops use this one buffer, so its content holds only until the next digest call on
// the same thread.
std::uint8_t* threadReadBuffer() {
    thread_local std::vector<std::uint8_t> buffer(readBufferSize);
    return buffer.data();
}

}  // namespace

Md5::Md5() : state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}, count_{0, 0}, buffer_{} {}

// Covers objects that never reach finish(), as when fileDigest is stopped or a read throws.
Md5::~Md5() { wipe(); }

// Zeroes the whole state through volatile stores, which the compiler may not
// drop as dead writes.
void Md5::wipe() {
    // Overwriting the object as raw bytes works only while every member is plain data; a string or
    // vector member would be destroyed after its internals were zeroed.
    volatile std::uint8_t* p = reinterpret_cast<volatile std::uint8_t*>(this);
    for (std::size_t i = 0; i < sizeof(*this); ++i) p[i] = 0;
}

// Works on whole 64-byte blocks only; a count of 0 leaves the state as it was, which update()
// relies on for short input.
void Md5::transform(const std::uint8_t* block, std::size_t count) {
    std::uint32_t a0 = state_[0], b0 = state_[1], c0 = state_[2], d0 = state_[3];
    for (; count > 0; --count, block += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = loadLittleEndian(block + 4 * i);
        std::uint32_t a = a0, b = b0, c = c0, d = d0;

        // The variables trade places instead of their values: each step changes its first
        // argument, and after four steps all four have changed once.
        MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

        // Each round takes all sixteen words in its own order: here the index grows by 5 modulo 16
        // (1, 6, 11, 0), then by 3 from 5, then by 7 from 0.
        MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP(G, d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

        MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);

        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    state_[0] = a0;
    state_[1] = b0;
    state_[2] = c0;
    state_[3] = d0;
}

void Md5::update(const void* data, std::size_t size) {
    const auto* input = static_cast<const std::uint8_t*>(data);
    // Must be read before the count changes. After 100 bytes the count is 800 bits, and 800 >> 3 &
    // 63 gives 36 bytes waiting in buffer_.
    std::size_t buffered = (count_[0] >> 3) & 0x3f;
    // The 64-bit sum carries from the low word into the high one and wraps modulo 2^64.
    std::uint64_t bits = (std::uint64_t(count_[1]) << 32 | count_[0]) + (std::uint64_t(size) << 3);
    count_[0] = static_cast<std::uint32_t>(bits);
    count_[1] = static_cast<std::uint32_t>(bits >> 32);

    if (buffered > 0) {
        std::size_t take = std::min(size, 64 - buffered);
        std::memcpy(buffer_ + buffered, input, take);
        input += take;
        size -= take;
        // Still short of a block, so the bytes wait for the next call. With 36 waiting and 100 new
        // bytes, 28 complete the block, one more block goes straight from the input, and the last
        // 8 are kept.
        if (buffered + take < 64) return;
        transform(buffer_, 1);
    }
    transform(input, size / 64);
    std::memcpy(buffer_, input + (size & ~std::size_t(63)), size % 64);
}

Digest Md5::finish() {
    std::uint8_t length[8];
    // The length is saved first, because the padding also passes through update() and would be
    // counted.
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<std::uint8_t>(count_[0] >> (8 * i));
        length[4 + i] = static_cast<std::uint8_t>(count_[1] >> (8 * i));
    }
    std::size_t buffered = (count_[0] >> 3) & 0x3f;
    static const std::uint8_t padding[64] = {0x80};
    // Fills up to 56 bytes modulo 64, leaving room for the 8 length bytes: 3 waiting bytes take
    // 53, while 60 take 60 and spill into a further block. The result is 1 to 64, so it never
    // reads past the padding array.
    update(padding, buffered < 56 ? 56 - buffered : 120 - buffered);
    update(length, 8);

    Digest digest;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
    wipe();
    return digest;
}

Digest fileDigest(const std::filesystem::path& file) {
    // The callback never asks to stop and read errors throw, so the optional always holds a digest
    // here.
    return *fileDigest(file, [] { return false; });
}

std::optional<Digest> fileDigest(const std::filesystem::path& file, const std::function<bool()>& stopRequested) {
    const auto in = platform::openFile(file, platform::FileAccess::read);
    platform::adviseSequentialRead(in.get());
    std::uint8_t* buffer = threadReadBuffer();
    Md5 md5;
    for (;;) {
        if (stopRequested()) return std::nullopt;
        const auto n = platform::readSome(in.get(), buffer, readBufferSize);
        if (n == 0) break;
        // Checked before the cast below, which would turn a negative count into a huge size.
        if (n < 0) throw std::system_error(errno, std::generic_category(), "cannot read " + file.string());
        md5.update(buffer, static_cast<std::size_t>(n));
    }
    return md5.finish();
}

Digest streamDigest(std::istream& stream) {
    // A stream left in a failed state would report -1 as its position, and there would be nothing
    // to return to.
    stream.clear();
    const auto start = stream.tellg();
    stream.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(stream.tellg());
    stream.seekg(0, std::ios::beg);

    std::uint8_t* buffer = threadReadBuffer();
    Md5 md5;
    std::streamoff total = 0;
    bool failed = false;
    while (total < size) {
        // The last piece is usually short and sets the fail bit although its bytes are good, so
        // gcount() decides, not the stream state.
        stream.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(readBufferSize));
        auto got = stream.gcount();
        if (got == 0) {
            failed = stream.bad();
            break;
        }
        md5.update(buffer, static_cast<std::size_t>(got));
        total += got;
    }
    // The flags go first, since seekg() does nothing on a failed stream; the throw waits until the
    // position is restored.
    stream.clear();
    stream.seekg(start);
    if (failed) throw std::system_error(EIO, std::generic_category(), "cannot read stream");
    return md5.finish();
}

std::string digestText(const Digest& digest) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 0x0f];
    }
    return text;
}

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<Digest> parseDigestText(std::string_view text) {
    Digest digest{};
    // This check keeps every index below within the text.
    if (text.size() != 2 * digest.size()) return std::nullopt;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        int high = hexDigitValue(text[2 * i]);
        int low = hexDigitValue(text[2 * i + 1]);
        // Tested before the digits are joined, as -1 marks a bad one; "3f" gives 3 << 4 | 15,
        // which is 63.
        if (high < 0 || low < 0) return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

}  // namespace arvenhold::update
