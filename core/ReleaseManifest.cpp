/*
 * Writes and reads the text form of a release manifest. Parsing takes the header fields in a fixed
 * order, then an optional launcher line, then the file and stream lines, whose values are eaten
 * word by word from the left. Files must come in strictly rising path order, and the lookup by
 * path relies on that order for its binary search. Serializing ends by parsing its own output, so
 * both directions obey the same rules.
 */
#include "core/ReleaseManifest.h"

#include <algorithm>

#include "core/Ed25519.h"
#include "core/FieldLines.h"
#include "core/UtcTimeText.h"

namespace arvenhold::core {

namespace {

// Moves the value past the digest. The decoded bytes are thrown away, as decoding serves only to
// check the length and the digits; the returned view still points into the caller's text.
std::string_view sha256Word(std::string_view& value) {
    const std::string_view digest = takeWord(value, "a SHA-256 digest");
    unsigned char bytes[32];
    if (!parseLowerHex(digest, bytes, sizeof bytes)) {
        throw DocumentFormatError("a SHA-256 digest is not 64 lower-case hexadecimal digits");
    }
    return digest;
}

// Paths become URL paths and local names: no empty, "." or ".." component,
// no backslash, nothing a URL path cannot carry unescaped.
void checkPath(std::string_view path) {
    const bool plain = std::none_of(path.begin(), path.end(), [](unsigned char c) {
        return c <= 0x20 || c == 0x7f || c == '\\' || c == '?' || c == '#' || c == '%';
    });
    if (!plain) throw DocumentFormatError("the path " + std::string(path) + " holds a character a path may not hold");
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        // The last component runs to the end of the path. An empty path, a leading or trailing
        // slash and "a//b" each produce an empty part and are refused.
        const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") {
            throw DocumentFormatError("the path " + std::string(path) + " has an empty, \".\" or \"..\" component");
        }
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

// The value of a File line, "<bytes> <sha256> <path>", or of a Stream line,
// "<bytes> <sha256> <unpacked bytes> <path>".
ManifestFile fileLine(std::string_view value, bool stream) {
    ManifestFile file;
    // The order of these calls is the order of the words. A stream value "12 <sha256> 40 a/b"
    // gives 12 bytes, then the digest, then 40 unpacked bytes, and leaves "a/b" as the path.
    file.bytes = parseDecimal(takeWord(value, "a file's size"), "a file's size");
    file.sha256 = sha256Word(value);
    if (stream)
        file.unpackedBytes = parseDecimal(takeWord(value, "a stream's unpacked size"), "a stream's unpacked size");
    checkPath(value);
    file.path = value;
    return file;
}

ManifestLauncher launcherLine(std::string_view value) {
    ManifestLauncher launcher;
    launcher.bytes = parseDecimal(takeWord(value, "the launcher's size"), "the launcher's size");
    launcher.sha256 = sha256Word(value);
    // The version is all the rest of the line and may contain blanks. It cannot be empty, because
    // the digest must be followed by a blank and a field value may not end in one.
    launcher.version = value;
    return launcher;
}

}  // namespace

const ManifestFile* ReleaseManifest::find(std::string_view path) const {
    // Needs the files sorted by path, which parsing enforces; a manifest filled in by hand must be
    // sorted first. The returned pointer is good only while the list of files is unchanged.
    const auto at =
        std::lower_bound(files.begin(), files.end(), path,
                         [](const ManifestFile& file, std::string_view wanted) { return file.path < wanted; });
    return at != files.end() && at->path == path ? &*at : nullptr;
}

std::string byHashPath(std::string_view sha256) { return std::string(byHashFolder) + "/" + std::string(sha256); }

std::string serializeManifest(const ReleaseManifest& manifest) {
    std::string text =
        "Arvenhold-Manifest: " + std::to_string(manifestFormatVersion) + "\nOrigin: " + manifest.origin +
        "\nRoot-Version: " + std::to_string(manifest.rootVersion) + "\nSequence: " + std::to_string(manifest.sequence) +
        "\nIssued: " + utcTimeText(manifest.issued) + "\nExpires: " + utcTimeText(manifest.expires) + "\n";
    // Without a launcher the line is left out altogether, since an empty value would not parse.
    if (manifest.launcher) {
        text += "Launcher: " + std::to_string(manifest.launcher->bytes) + " " + manifest.launcher->sha256 + " " +
                manifest.launcher->version + "\n";
    }
    for (const ManifestFile& file : manifest.files) {
        text += file.unpackedBytes ? "Stream: " + std::to_string(file.bytes) + " " + file.sha256 + " " +
                                         std::to_string(*file.unpackedBytes) + " " + file.path + "\n"
                                   : "File: " + std::to_string(file.bytes) + " " + file.sha256 + " " + file.path + "\n";
    }
    // Catches what the concatenation above cannot notice, such as unsorted files, a sequence of 0
    // or a line feed inside a field. Some of these make the parser throw its own error; the rest
    // show up as a difference.
    if (parseManifest(text) != manifest) {
        throw DocumentFormatError("the manifest would not read back as written");
    }
    return text;
}

ReleaseManifest parseManifest(std::string_view text) {
    if (text.size() > maxManifestBytes) throw DocumentFormatError("the manifest is too large");
    FieldLines lines(text);
    // Compared as text, so a version written with a leading zero is refused too.
    if (lines.take("Arvenhold-Manifest") != std::to_string(manifestFormatVersion)) {
        throw DocumentFormatError("the manifest has an unknown format version");
    }
    ReleaseManifest manifest;
    manifest.origin = lines.take("Origin");
    manifest.rootVersion = parseDecimal(lines.take("Root-Version"), "the root version");
    manifest.sequence = parseDecimal(lines.take("Sequence"), "the sequence");
    manifest.issued = parseUtcTimeText(lines.take("Issued"));
    manifest.expires = parseUtcTimeText(lines.take("Expires"));
    if (manifest.sequence == 0 || manifest.rootVersion == 0) {
        throw DocumentFormatError("the sequence and the root version start at 1");
    }
    if (manifest.expires <= manifest.issued) throw DocumentFormatError("the manifest expires before it is issued");
    // The launcher line is accepted only at this place; further down it would be taken for a file
    // line and fail.
    if (lines.nextIs("Launcher")) manifest.launcher = launcherLine(lines.take("Launcher"));
    while (!lines.atEnd()) {
        const bool stream = lines.nextIs("Stream");
        // A line that is neither kind is asked for as "File", so the error names the line and the
        // missing field.
        ManifestFile file = fileLine(lines.take(stream ? "Stream" : "File"), stream);
        // One comparison covers both faults: after "b", another "b" is a duplicate and "a" is out
        // of order. File and stream lines share this single order.
        if (!manifest.files.empty() && manifest.files.back().path >= file.path) {
            throw DocumentFormatError("the file " + file.path + " is out of order or listed twice");
        }
        manifest.files.push_back(std::move(file));
    }
    return manifest;
}

}  // namespace arvenhold::core
