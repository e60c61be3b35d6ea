#include "tools/publish/ReleaseSigning.h"

#include <stdexcept>

#include "core/Ed25519.h"
#include "core/PublishedNames.h"
#include "core/VersionText.h"
#include "platform/AtomicFile.h"
#include "tools/publish/FileHelpers.h"
#include "tools/publish/KeyFiles.h"
#include "tools/publish/ServiceFiles.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

Release publishRelease(const fs::path& outDir, const fs::path& successor, const fs::path& keyFile,
                       const std::string& version) {
    core::checkVersionText(version);
    core::Ed25519SecretKey secretKey;
    readSecretKey(keyFile, secretKey);
    const core::Ed25519PublicKey publicKey = core::publicKeyOf(secretKey);
    const std::string program = readWholeFile(successor);
    if (program.empty()) throw std::runtime_error("the successor " + successor.string() + " is empty");

    const std::string signature = core::signEd25519(program, secretKey);
    if (!core::verifyEd25519(program, signature, publicKey)) {
        throw std::runtime_error("the signature just made does not verify");
    }
    const fs::path successorFile = outDir / core::successorName;
    platform::writeFileAtomically(successorFile, program);
    platform::writeFileAtomically(fs::path(successorFile) += core::signatureSuffix, signature);
    writeVersionText(outDir, version);
    return {core::lowerHex(publicKey.data(), publicKey.size()), program.size()};
}

}  // namespace arvenhold::publish
