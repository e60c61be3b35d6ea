#include "tools/publish/ReleaseSigning.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "core/PublishedNames.h"
#include "core/VersionText.h"
#include "platform/AtomicFile.h"
#include "tools/publish/FileHelpers.h"
#include "tools/publish/ServiceFiles.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t secretHexDigits = crypto_sign_SECRETKEYBYTES * 2;

void startSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// A secret key that is wiped when it goes out of scope.
struct SecretKey {
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> bytes{};
    ~SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

std::string hex(const unsigned char* data, std::size_t size) {
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), data, size);
    text.pop_back();
    return text;
}

fs::path publicKeyFileFor(const fs::path& keyFile) {
    fs::path file = keyFile;
    file += ".pub";
    return file;
}

void writeSecretKeyFile(const fs::path& keyFile, const SecretKey& key) {
    const int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::system_error(
            errno, std::generic_category(),
            "cannot create the key file " + keyFile.string() + " (an existing key is never overwritten)");
    }
    std::array<char, secretHexDigits + 2> text{};
    sodium_bin2hex(text.data(), secretHexDigits + 1, key.bytes.data(), key.bytes.size());
    text[secretHexDigits] = '\n';
    const bool written = ::write(fd, text.data(), secretHexDigits + 1) == static_cast<ssize_t>(secretHexDigits + 1);
    sodium_memzero(text.data(), text.size());
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !flushed) {
        ::unlink(keyFile.c_str());
        throw std::runtime_error("cannot write the key file " + keyFile.string());
    }
}

void readSecretKeyFile(const fs::path& keyFile, SecretKey& key) {
    const int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open the key file " + keyFile.string());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (info.st_mode & 077) != 0) {
        ::close(fd);
        throw std::runtime_error("the key file " + keyFile.string() +
                                 " may be read by other users; allow only its owner (chmod 600)");
    }
    std::array<char, secretHexDigits + 2> text{};
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    std::size_t decoded = 0;
    const bool valid = (n == static_cast<ssize_t>(secretHexDigits) ||
                        (n == static_cast<ssize_t>(secretHexDigits + 1) && text[secretHexDigits] == '\n')) &&
                       sodium_hex2bin(key.bytes.data(), key.bytes.size(), text.data(), secretHexDigits, nullptr,
                                      &decoded, nullptr) == 0 &&
                       decoded == key.bytes.size();
    sodium_memzero(text.data(), text.size());
    if (!valid) throw std::runtime_error("the key file " + keyFile.string() + " does not hold a secret key");
}

// The public half that the secret key carries, checked against its seed so a
// damaged key file is noticed before anything is signed with it.
std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKeyOf(const SecretKey& key) {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> derived{};
    SecretKey rebuilt;
    crypto_sign_seed_keypair(derived.data(), rebuilt.bytes.data(), key.bytes.data());
    if (sodium_memcmp(rebuilt.bytes.data(), key.bytes.data(), key.bytes.size()) != 0) {
        throw std::runtime_error("the secret key file is damaged (its public half does not match its seed)");
    }
    return derived;
}

// Ed25519ph: the file is fed in pieces to a SHA-512 prehash, which is then
// signed, so neither signing nor the launcher's check needs the whole file
// in memory.
template <typename Finish>
auto overPrehash(const fs::path& file, Finish finish) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    crypto_sign_state state;
    crypto_sign_init(&state);
    std::array<unsigned char, 1 << 16> piece{};
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "cannot read " + file.string());
        }
        crypto_sign_update(&state, piece.data(), static_cast<unsigned long long>(n));
    }
    ::close(fd);
    return finish(state);
}

std::array<unsigned char, crypto_sign_BYTES> signFile(const fs::path& file, const SecretKey& key) {
    return overPrehash(file, [&key](crypto_sign_state& state) {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_final_create(&state, signature.data(), nullptr, key.bytes.data());
        return signature;
    });
}

bool fileVerifies(const fs::path& file, std::array<unsigned char, crypto_sign_BYTES> signature,
                  const std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>& publicKey) {
    return overPrehash(file, [&](crypto_sign_state& state) {
        return crypto_sign_final_verify(&state, signature.data(), publicKey.data()) == 0;
    });
}

}  // namespace

std::string generateKeyPair(const fs::path& keyFile) {
    startSodium();
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    SecretKey secretKey;
    crypto_sign_keypair(publicKey.data(), secretKey.bytes.data());
    writeSecretKeyFile(keyFile, secretKey);
    const std::string publicHex = hex(publicKey.data(), publicKey.size());
    platform::writeFileAtomically(publicKeyFileFor(keyFile), publicHex + "\n");
    return publicHex;
}

Release publishRelease(const fs::path& outDir, const fs::path& successor, const fs::path& keyFile,
                       const std::string& version) {
    startSodium();
    core::checkVersionText(version);
    SecretKey secretKey;
    readSecretKeyFile(keyFile, secretKey);
    const auto publicKey = publicKeyOf(secretKey);
    const std::string program = readWholeFile(successor);
    if (program.empty()) throw std::runtime_error("the successor " + successor.string() + " is empty");

    const fs::path successorFile = outDir / core::successorName;
    platform::writeFileAtomically(successorFile, program);
    const auto signature = signFile(successorFile, secretKey);
    if (!fileVerifies(successorFile, signature, publicKey)) {
        throw std::runtime_error("the signature just made does not verify");
    }
    platform::writeFileAtomically(fs::path(successorFile) += core::signatureSuffix,
                                  std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
    writeVersionText(outDir, version);
    return {hex(publicKey.data(), publicKey.size()), program.size()};
}

}  // namespace arvenhold::publish
