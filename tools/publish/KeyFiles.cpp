#include "tools/publish/KeyFiles.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "core/VersionText.h"
#include "platform/AtomicFile.h"
#include "tools/publish/FileHelpers.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t secretHexDigits = core::ed25519SecretKeyBytes * 2;

void writeSecretKeyFile(const fs::path& keyFile, const core::Ed25519SecretKey& key) {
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

}  // namespace

fs::path publicKeyFileFor(const fs::path& keyFile) {
    fs::path file = keyFile;
    file += ".pub";
    return file;
}

std::string generateKeyPair(const fs::path& keyFile) {
    core::Ed25519SecretKey secretKey;
    const core::Ed25519PublicKey publicKey = core::generateEd25519KeyPair(secretKey);
    writeSecretKeyFile(keyFile, secretKey);
    const std::string publicHex = core::lowerHex(publicKey.data(), publicKey.size());
    platform::writeFileAtomically(publicKeyFileFor(keyFile), publicHex + "\n");
    return publicHex;
}

void readSecretKey(const fs::path& keyFile, core::Ed25519SecretKey& key) {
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
    core::publicKeyOf(key);
}

core::Ed25519PublicKey readPublicKeyFile(const fs::path& file) {
    std::string text = readWholeFile(file);
    if (text.ends_with('\n')) text.pop_back();
    const auto key = core::parsePublicKeyHex(text);
    if (!key)
        throw std::runtime_error(file.string() + " does not hold a public key (64 lower-case hexadecimal digits)");
    return *key;
}

}  // namespace arvenhold::publish
