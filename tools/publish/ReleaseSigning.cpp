#include "tools/publish/ReleaseSigning.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "core/Ed25519.h"
#include "core/PublishedNames.h"
#include "core/VersionText.h"
#include "platform/AtomicFile.h"
#include "platform/SiblingTempFile.h"
#include "tools/publish/FileHelpers.h"
#include "tools/publish/KeyFiles.h"
#include "tools/publish/ServiceFiles.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

// Ed25519ph: the file is fed in pieces to a SHA-512 prehash, which is then
// signed, so neither signing nor the launcher's check needs the whole file
// in memory.
template <typename Finish>
auto overPrehash(const fs::path& file, Finish finish) {
    // Opened before the hash state exists; from here on each way out of the loop has to close fd
    // itself.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    crypto_sign_state state;
    crypto_sign_init(&state);
    std::array<unsigned char, 1 << 16> piece{};
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n == 0) break;
        // A signal interrupted the read before it delivered data, so the same piece is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "cannot read " + file.string());
        }
        crypto_sign_update(&state, piece.data(), static_cast<unsigned long long>(n));
    }
    ::close(fd);
    return finish(state);
}

std::array<unsigned char, crypto_sign_BYTES> signFile(const fs::path& file, const core::Ed25519SecretKey& key) {
    return overPrehash(file, [&key](crypto_sign_state& state) {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        // The null pointer skips the length output: an Ed25519 signature has the fixed size
        // crypto_sign_BYTES.
        crypto_sign_final_create(&state, signature.data(), nullptr, key.bytes.data());
        return signature;
    });
}

bool fileVerifies(const fs::path& file, std::array<unsigned char, crypto_sign_BYTES> signature,
                  const core::Ed25519PublicKey& publicKey) {
    return overPrehash(file, [&](crypto_sign_state& state) {
        return crypto_sign_final_verify(&state, signature.data(), publicKey.data()) == 0;
    });
}

}  // namespace

bool successorSignatureHolds(const fs::path& file, std::string_view signature,
                             const core::Ed25519PublicKey& publicKey) {
    std::array<unsigned char, crypto_sign_BYTES> bytes{};
    // A signature of the wrong length is simply a mismatch and gives false, while a file that
    // cannot be read throws. The check also keeps the copy below within the array.
    if (signature.size() != bytes.size()) return false;
    std::copy(signature.begin(), signature.end(), bytes.begin());
    return fileVerifies(file, bytes, publicKey);
}

Release publishRelease(const fs::path& outDir, const fs::path& successor, const fs::path& keyFile,
                       const std::string& version, const std::optional<core::RootDocument>& root) {
    // Everything that can be refused is checked before the first write.
    core::checkVersionText(version);
    core::Ed25519SecretKey secretKey;
    readSecretKey(keyFile, KeyRole::successor, secretKey);
    const core::Ed25519PublicKey publicKey = core::publicKeyOf(secretKey);
    if (root && publicKey != root->successorKey) {
        throw std::runtime_error(keyFile.string() + " is not the Successor-Key of root version " +
                                 std::to_string(root->version) + "; launchers would refuse the successor");
    }
    const std::string program = readWholeFile(successor);
    if (program.empty()) throw std::runtime_error("the successor " + successor.string() + " is empty");

    // Staged and signed under temporary names, then put in place: the
    // successor, its signature and, last, the version text, so that no
    // launcher sees the new version before its successor and signature.
    const fs::path successorFile = outDir / core::successorName;
    const fs::path signatureFile = fs::path(successorFile) += core::signatureSuffix;
    fs::create_directories(outDir);
    platform::SiblingTempFile stagedSuccessor(successorFile, 0644);
    stagedSuccessor.write(program);
    stagedSuccessor.sync();
    const auto signature = signFile(stagedSuccessor.path(), secretKey);
    if (!fileVerifies(stagedSuccessor.path(), signature, publicKey)) {
        throw std::runtime_error("the signature just made does not verify");
    }
    platform::SiblingTempFile stagedSignature(signatureFile, 0644);
    stagedSignature.write(std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
    stagedSuccessor.commit(platform::SiblingTempFile::Flush::alreadyDone);
    stagedSignature.commit();
    writeVersionText(outDir, version);
    return {core::lowerHex(publicKey.data(), publicKey.size()), program.size()};
}

EarlierRelease::EarlierRelease(const fs::path& outDir) : outDir_(outDir) {
    const fs::path versionFile = outDir / core::versionTextName;
    if (fs::exists(versionFile)) versionText_ = readWholeFile(versionFile);
    const fs::path successorFile = outDir / core::successorName;
    for (const fs::path& target : {successorFile, fs::path(successorFile) += core::signatureSuffix}) {
        Kept kept{target, std::nullopt};
        if (fs::exists(target)) {
            const fs::path copy = platform::unusedSiblingTemporaryName(target);
            std::error_code linkError;
            fs::create_hard_link(target, copy, linkError);
            if (linkError) fs::copy_file(target, copy);
            kept.copy = copy;
        }
        files_.push_back(std::move(kept));
    }
}

EarlierRelease::~EarlierRelease() {
    for (const Kept& kept : files_) {
        std::error_code ignored;  // a leftover temporary is swept by the next run
        if (kept.copy) fs::remove(*kept.copy, ignored);
    }
}

// A file the new release did not reach stays as it is (and keeps its
// by-hash link).
void EarlierRelease::restore() {
    const fs::path versionFile = outDir_ / core::versionTextName;
    if (!versionText_) {
        fs::remove(versionFile);
    } else if (!fs::exists(versionFile) || readWholeFile(versionFile) != *versionText_) {
        writeVersionText(outDir_, *versionText_);
    }
    for (Kept& kept : files_) {
        if (!kept.copy) {
            fs::remove(kept.target);
            continue;
        }
        std::error_code error;
        if (!fs::equivalent(*kept.copy, kept.target, error)) fs::rename(*kept.copy, kept.target);
    }
}

}  // namespace arvenhold::publish
