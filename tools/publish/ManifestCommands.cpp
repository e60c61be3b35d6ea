/*
 * Signs what an output folder serves: root documents that name the keys, and a release manifest
 * that lists the served files with size and SHA-256. Both manifest commands first match their
 * secret key against the newest root, then hand a filled manifest to signAndWrite, which stamps,
 * signs, verifies and stores it. A full write walks the folder and places by-hash copies before it
 * signs; a refresh takes files, launcher and origin from the manifest on disk. What one run leaves
 * for the next lies in the output folder: the root chain, the current manifest, its history and
 * the remembered signing settings.
 */
#include "tools/publish/ManifestCommands.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/Ed25519.h"
#include "core/FieldLines.h"
#include "core/PublishedNames.h"
#include "core/RootChain.h"
#include "core/RootDocument.h"
#include "core/Sha256.h"
#include "core/VersionText.h"
#include "platform/AtomicFile.h"
#include "platform/SiblingTempFile.h"
#include "tools/publish/FileHelpers.h"
#include "tools/publish/KeyFiles.h"
#include "tools/publish/ReleaseSigning.h"
#include "tools/publish/SigningSettings.h"
#include "tools/publish/ManifestHistory.h"
#include "tools/publish/StreamSize.h"
#include "core/ServerList.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

fs::path rootFile(const fs::path& outDir, std::uint64_t version) { return outDir / core::rootDocumentPath(version); }

// The root is returned, not just checked, because the callers go on to use its Successor-Key, its
// version and its manifest key.
core::RootDocument requireRootFor(const fs::path& outDir, const core::Ed25519PublicKey& manifestKey) {
    const std::optional<core::RootDocument> root = newestRoot(outDir);
    if (!root)
        throw std::runtime_error("no root document in " + outDir.string() + "; run arvenhold-publish rotate first");
    if (root->manifestKey != manifestKey) {
        throw std::runtime_error("the manifest key is not the one root version " + std::to_string(root->version) +
                                 " names; launchers would refuse the manifest");
    }
    return *root;
}

// An absent manifest is a normal state, that of a folder not yet signed. The caller decides
// whether it is an error, as refreshReleaseManifest does.
std::optional<core::ReleaseManifest> currentManifest(const fs::path& outDir) {
    if (!fs::exists(outDir / core::manifestName)) return std::nullopt;
    return core::parseManifest(readWholeFile(outDir / core::manifestName));
}

struct FileDigest {
    std::uint64_t bytes = 0;
    std::string sha256;
};

FileDigest digestFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    core::Sha256 hash;
    std::vector<char> buffer(1 << 20);
    FileDigest digest;
    // The last read usually comes up short and sets the end and fail flags, yet gcount still tells
    // how much arrived, so the bytes are hashed before the stream is tested again. A file of 2.5
    // MiB takes reads of 1, 1 and 0.5 MiB. Size and digest are built from the same reads and so
    // describe the same bytes.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        hash.update(std::string_view(buffer.data(), got));
        digest.bytes += got;
    }
    // The loop ends in the same way at the end of the file and on a read error; only bad() tells
    // them apart. Without this test a partly read file would be listed with the digest of its
    // beginning.
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    digest.sha256 = hash.finishHex();
    return digest;
}

// What the manifest lists: everything served but the publisher's own state,
// the signed metadata, the by-hash copies and the manifest itself, and
// temporaries of either form (a file being staged, the earlier release kept
// aside while a new one is written, a crashed run's leftover).
bool isPublished(const fs::path& relative) {
    // The path must not be empty, since its first part is read without a test. The state and
    // metadata folders are matched by that first part, while the by-hash folder spans two parts
    // and is matched against the whole path.
    const std::string first = relative.begin()->string();
    const std::string whole = relative.generic_string();
    return first != stateFolderName && first != core::metadataFolder && !whole.starts_with(core::byHashFolder) &&
           whole != core::manifestName && whole != core::manifestSignatureName &&
           !platform::isTemporaryName(relative.filename().string());
}

// The content under by-hash/sha256/<sha256>: a hard link, or a copy where
// links are not possible; an existing one already holds these bytes.
void placeByHash(const fs::path& outDir, const fs::path& file, const std::string& sha256) {
    // The content is built under a temporary name and renamed, so the final name does not appear
    // before its bytes are complete; that is what lets an existing target be taken as finished. A
    // hard link shares its bytes with the served file, so a served file has to be replaced by
    // rename and not rewritten in place, or the copy under the old digest would change with it.
    const fs::path target = outDir / core::byHashPath(sha256);
    if (fs::exists(target)) return;
    fs::create_directories(target.parent_path());
    const fs::path temporary = platform::temporaryNameFor(target);
    // A leftover of this name would make both the link and the copy fail, as neither replaces an
    // existing file.
    fs::remove(temporary);
    std::error_code linkError;
    fs::create_hard_link(file, temporary, linkError);
    if (linkError) fs::copy_file(file, temporary);
    fs::rename(temporary, target);
}

// A stream the launchers unpack: a ".zip" file in a server's patch list
// folder.
bool isStream(const fs::path& relative) {
    const std::string first = relative.begin()->string();
    // Server numbers are tried from 1 until one is refused, so the valid numbers must be
    // contiguous.
    bool inPatchListFolder = false;
    for (int server = 1; core::isServerNumber(server); ++server)
        inPatchListFolder = inPatchListFolder || first == core::patchListFolder(server);
    // More than one part means the path lies inside the folder; a top-level entry that merely has
    // the folder's name does not count.
    return inPatchListFolder && std::distance(relative.begin(), relative.end()) > 1 &&
           relative.extension() == core::streamSuffix;
}

// The unpacked size of a stream: as the previous manifest lists the same
// content, or counted by unpacking it.
std::uint64_t unpackedSize(const fs::path& stream, const std::string& sha256,
                           const std::optional<core::ReleaseManifest>& previous) {
    if (previous) {
        // The match is by content and not by path, so a stream that was moved or renamed is not
        // unpacked again. An entry without an unpacked size is passed over, because another entry
        // with the same digest may carry one.
        for (const core::ManifestFile& listed : previous->files)
            if (listed.sha256 == sha256 && listed.unpackedBytes) return *listed.unpackedBytes;
    }
    return unpackedSizeOf(stream);
}

std::vector<core::ManifestFile> publishedFiles(const fs::path& outDir,
                                               const std::optional<core::ReleaseManifest>& previous) {
    std::vector<core::ManifestFile> files;
    // placeByHash adds files below the folder while this walk runs. They stay out of the list
    // whether or not the walk meets them, since isPublished refuses the by-hash folder.
    for (auto entry = fs::recursive_directory_iterator(outDir); entry != fs::recursive_directory_iterator(); ++entry) {
        const fs::path relative = entry->path().lexically_relative(outDir);
        if (!isPublished(relative)) {
            // Keeps the walk out of the refused folder. For a folder with a temporary name this is
            // also what keeps its contents off the list, because isPublished tests only the last
            // part of a path for such names.
            if (entry->is_directory()) entry.disable_recursion_pending();
            continue;
        }
        // is_regular_file follows links, so a link to a file would pass it; links need the test of
        // their own.
        if (entry->is_symlink() || !entry->is_regular_file()) continue;
        const FileDigest digest = digestFile(entry->path());
        placeByHash(outDir, entry->path(), digest.sha256);
        files.push_back({relative.generic_string(), digest.bytes, digest.sha256, std::nullopt});
        if (isStream(relative)) files.back().unpackedBytes = unpackedSize(entry->path(), digest.sha256, previous);
    }
    // Directory order is unspecified. Sorting makes the text independent of it, and the history
    // compares file lists element by element, so the same files in another order would count as
    // new content.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

// A successor that launchers of this root would refuse is not listed:
// its signature must hold under the root's Successor-Key.
std::optional<core::ManifestLauncher> publishedLauncher(const fs::path& outDir, const core::RootDocument& root) {
    const fs::path successor = outDir / core::successorName;
    const fs::path versionText = outDir / core::versionTextName;
    if (!fs::exists(successor) || !fs::exists(versionText)) return std::nullopt;
    // The signature file has the successor's full name with the suffix appended. The += works on a
    // temporary copy, so `successor` still names the program itself.
    if (!successorSignatureHolds(successor, readWholeFile(fs::path(successor) += core::signatureSuffix),
                                 root.successorKey)) {
        throw std::runtime_error(successor.string() + " is not signed by the Successor-Key of root version " +
                                 std::to_string(root.version));
    }
    const FileDigest digest = digestFile(successor);
    return core::ManifestLauncher{core::normalizedVersionText(readWholeFile(versionText)), digest.bytes, digest.sha256};
}

// Signs and writes the manifest: the signature first, then the text, both
// atomically. Verified before anything is written.
void signAndWrite(const fs::path& outDir, core::ReleaseManifest& manifest, const ManifestOptions& options,
                  const core::Ed25519SecretKey& key, const core::RootDocument& root) {
    const std::optional<core::ReleaseManifest> previous = currentManifest(outDir);
    // The signing time, or one above the last Sequence when that is higher:
    // it grows even when OUT_DIR is restored from an older backup.
    manifest.sequence = std::max<std::uint64_t>(previous ? previous->sequence + 1 : 1,
                                                static_cast<std::uint64_t>(std::max<std::int64_t>(options.now, 1)));
    manifest.rootVersion = root.version;
    manifest.issued = options.now;
    manifest.expires = options.now + options.validSeconds;
    // Serialized once, after the last field is set: the signature covers exactly these bytes, and
    // the same string is written below.
    const std::string text = core::serializeManifest(manifest);
    const std::string signature = core::signEd25519(text, key);
    // Checked against the key in the root document, not one derived from the secret key, because
    // the root's key is the one a launcher goes by.
    if (!core::verifyEd25519(text, signature, root.manifestKey)) {
        throw std::runtime_error("the manifest signature just made does not verify");
    }
    platform::writeFileAtomically(outDir / core::manifestSignatureName, signature);
    platform::writeFileAtomically(outDir / core::manifestName, text);
    // Comes last, so a manifest that could not be put in place leaves no copy in the history.
    keepInHistory(outDir, manifest, text);
}

// OUT_DIR remembers the key just signed with (and the origin), as an
// absolute path, so that a later command finds it from any folder.
void rememberSigning(const fs::path& outDir, const fs::path& keyFile, const std::optional<std::string>& origin) {
    // Read, changed and written back, so that the settings not touched here survive. Without an
    // origin, as after a refresh, the remembered one stays.
    SigningSettings settings = readSigningSettings(outDir);
    settings.manifestKey = fs::absolute(keyFile);
    if (origin) settings.origin = *origin;
    writeSigningSettings(outDir, settings);
}

}  // namespace

// Read as the launchers walk: from 1 upwards until one is missing.
std::optional<core::RootDocument> newestRoot(const fs::path& outDir) {
    // With versions 1, 2 and 4 present the result is version 2. Every document on the way is
    // parsed, though only the last is returned.
    std::optional<core::RootDocument> newest;
    for (std::uint64_t version = 1; fs::exists(rootFile(outDir, version)); ++version) {
        newest = core::parseRootDocument(readWholeFile(rootFile(outDir, version)));
    }
    return newest;
}

std::optional<fs::path> manifestKeyFor(const fs::path& outDir, const std::optional<fs::path>& given) {
    if (given) return given;
    const SigningSettings settings = readSigningSettings(outDir);
    if (settings.manifestKey) return settings.manifestKey;
    if (!fs::exists(outDir / core::manifestName)) return std::nullopt;
    throw std::runtime_error((outDir / core::manifestName).string() +
                             " is signed: give --manifest-key KEYFILE, so that the manifest covers what is served "
                             "(OUT_DIR remembers the key file's path after that)");
}

std::string originFor(const fs::path& outDir, const std::string& given) {
    std::optional<std::string> remembered = readSigningSettings(outDir).origin;
    if (!remembered) {
        // The manifest is asked only when the settings hold no origin.
        if (const auto manifest = currentManifest(outDir)) remembered = manifest->origin;
    }
    // The comparison is of exact text, so a name with a port differs from the same name without
    // one. It comes before either value is returned, so a given origin cannot silently replace the
    // remembered one.
    if (!given.empty() && remembered && given != *remembered) {
        throw std::runtime_error("--origin " + given + " differs from " + *remembered + ", the origin that " +
                                 outDir.string() + " is signed for (remembered in " +
                                 signingSettingsFile(outDir).string() + ")");
    }
    if (!given.empty()) return given;
    if (remembered) return *remembered;
    throw std::runtime_error("--origin HOST is required at the first signed publish of " + outDir.string() +
                             ": the download host exactly as the launchers are configured (name or name:port)");
}

std::uint64_t rotateRoot(const RotateOptions& options) {
    core::Ed25519SecretKey newKey;
    readSecretKey(options.newRootKey, KeyRole::root, newKey);
    const std::optional<core::RootDocument> current = newestRoot(options.outDir);
    const std::uint64_t version = current ? current->version + 1 : 1;
    std::string document =
        core::rootSignedText(version, core::publicKeyOf(newKey), readPublicKeyFile(options.manifestPublicKey),
                             readPublicKeyFile(options.successorPublicKey));
    if (current) {
        if (!options.oldRootKey)
            throw std::runtime_error("root version " + std::to_string(current->version) +
                                     " exists; the old root key must sign the next one");
        core::Ed25519SecretKey oldKey;
        readSecretKey(*options.oldRootKey, KeyRole::root, oldKey);
        // Tested before signing, so that a wrong key file is reported as such and not as a
        // document that fails to verify.
        if (core::publicKeyOf(oldKey) != current->rootKey) {
            throw std::runtime_error("the old root key is not the Root-Key of root version " +
                                     std::to_string(current->version));
        }
        document = core::appendRootSignature(document, oldKey);
    } else if (options.oldRootKey) {
        // A superfluous old key is refused, not ignored: it suggests that the command was pointed
        // at the wrong folder.
        throw std::runtime_error("there is no root document yet, so there is no old root key to sign with");
    }
    document = core::appendRootSignature(document, newKey);
    // The finished text is parsed back, so the check below covers what a reader of the file will
    // see and not the values it was built from.
    const core::RootDocument written = core::parseRootDocument(document);
    // A later root must follow from the current one. The first has no predecessor, so it must be
    // signed by the root key it names itself.
    if (current ? !core::followsRoot(*current, written) : !written.isSignedBy(written.rootKey)) {
        throw std::runtime_error("the root document just made does not verify");
    }
    // The only write in this function; every earlier failure leaves the folder as it was.
    platform::writeFileAtomically(rootFile(options.outDir, version), document);
    return version;
}

void checkManifestKey(const fs::path& outDir, const fs::path& keyFile) {
    core::Ed25519SecretKey key;
    readSecretKey(keyFile, KeyRole::manifest, key);
    // The returned root is dropped, as the exception is the whole result of the check.
    requireRootFor(outDir, core::publicKeyOf(key));
}

core::ReleaseManifest writeReleaseManifest(const ManifestOptions& options) {
    core::Ed25519SecretKey key;
    readSecretKey(options.manifestKey, KeyRole::manifest, key);
    const core::RootDocument root = requireRootFor(options.outDir, core::publicKeyOf(key));
    core::ReleaseManifest manifest;
    manifest.origin = options.origin;
    // Done before the files are walked, so a badly signed successor stops the command before the
    // long hashing and before by-hash copies are placed.
    manifest.launcher = publishedLauncher(options.outDir, root);
    manifest.files = publishedFiles(options.outDir, currentManifest(options.outDir));
    signAndWrite(options.outDir, manifest, options, key, root);
    // Only reached after a successful signing, so a key that failed is not remembered.
    rememberSigning(options.outDir, options.manifestKey, manifest.origin);
    return manifest;
}

core::ReleaseManifest refreshReleaseManifest(const ManifestOptions& options) {
    core::Ed25519SecretKey key;
    readSecretKey(options.manifestKey, KeyRole::manifest, key);
    const core::RootDocument root = requireRootFor(options.outDir, core::publicKeyOf(key));
    // The key was matched against the newest root above, so after a rotation to another manifest
    // key a refresh needs that new key too.
    std::optional<core::ReleaseManifest> manifest = currentManifest(options.outDir);
    if (!manifest) throw std::runtime_error("no manifest in " + options.outDir.string() + " to refresh");
    signAndWrite(options.outDir, *manifest, options, key, root);
    rememberSigning(options.outDir, options.manifestKey, std::nullopt);
    return *manifest;
}

}  // namespace arvenhold::publish
