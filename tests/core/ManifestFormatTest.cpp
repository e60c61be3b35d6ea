/*
 * Pins down the text formats of UTC times, release manifests and root documents: what the writers
 * produce must read back equal, and other spellings must raise DocumentFormatError. The manifest
 * tests start from sampleManifest and alter its serialized text, while the root test signs a
 * document with fresh keys. Parsing a root document and checking its signature are separate steps,
 * so a well-formed document may still fail isSignedBy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FieldLines.h"
#include "core/ReleaseManifest.h"
#include "core/RootDocument.h"
#include "core/UtcTimeText.h"
#include "tests/core/ManifestFixture.h"

namespace arvenhold::core {
namespace {

using testing::sampleManifest;

// The leap day of 2028 is accepted and that of 2027 refused, so days are checked against the
// calendar. Hour 24, a missing Z and a numeric offset are refused too, which leaves one spelling
// for each time.
TEST(UtcTimeText, WritesAndReadsBackOnlyRealTimes) {
    EXPECT_EQ(utcTimeText(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utcTimeText(testing::testNow), "2027-01-15T08:00:00Z");
    EXPECT_EQ(parseUtcTimeText("2028-02-29T23:59:59Z"), 1835481599);
    for (const char* bad :
         {"2027-02-29T00:00:00Z", "2027-13-01T00:00:00Z", "2027-01-01T24:00:00Z", "2027-01-01T00:60:00Z",
          "2027-01-01 00:00:00Z", "2027-01-01T00:00:00", "2027-01-01T00:00:00+01:00", "27-01-01T00:00:00Z"}) {
        EXPECT_THROW(parseUtcTimeText(bad), DocumentFormatError) << bad;
    }
}

TEST(ReleaseManifestFormat, WritesTheExactTextAndReadsItBack) {
    const ReleaseManifest manifest = sampleManifest();
    const std::string text = serializeManifest(manifest);
    EXPECT_TRUE(
        text.starts_with("Arvenhold-Manifest: 1\nOrigin: dl.test:8080\nRoot-Version: 1\nSequence: 7\n"
                         "Issued: 2027-01-15T08:00:00Z\nExpires: 2027-01-22T08:00:00Z\nLauncher: 6 "))
        << text;
    // The fields are the stream's size, its digest, the unpacked size and the path. The file gets
    // a Stream line because sampleManifest gives it an unpacked size of 20.
    EXPECT_NE(text.find("\nStream: 6 " + sha256Hex("stream") + " 20 patchlist_1/system/game.exe.zip\n"),
              std::string::npos);
    EXPECT_EQ(parseManifest(text), manifest);
    // Parsing anew in each statement keeps the manifest alive while the result of find is used,
    // since a temporary lasts until its full expression ends. An unlisted path yields null.
    ASSERT_NE(parseManifest(text).find("Version.txt"), nullptr);
    EXPECT_EQ(parseManifest(text).find("Version.txt")->sha256, sha256Hex("1.1.0"));
    EXPECT_EQ(parseManifest(text).find("patchlist_2/patchlist.patchl"), nullptr);

    // The launcher is optional: without one the text must still parse, and the field must come
    // back empty.
    ReleaseManifest withoutLauncher = manifest;
    withoutLauncher.launcher.reset();
    EXPECT_EQ(parseManifest(serializeManifest(withoutLauncher)), withoutLauncher);

    // Written before Stream lines: every file on a File line, no unpacked size.
    ReleaseManifest older = manifest;
    // The unpacked size decides the kind of line, not the name: game.exe.zip now goes onto a File
    // line although its path is unchanged.
    for (ManifestFile& file : older.files) file.unpackedBytes.reset();
    EXPECT_EQ(serializeManifest(older).find("Stream: "), std::string::npos);
    EXPECT_EQ(parseManifest(serializeManifest(older)), older);
}

TEST(ReleaseManifestFormat, RefusesEveryOtherSpelling) {
    const std::string text = serializeManifest(sampleManifest());
    // Changes the first match only, so the carriage return case alters just one line end. A
    // pattern that is not found is reported here, because a case left unchanged would test the
    // good text. The auto return type yields a copy, not a reference to the local string.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        const std::size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return changed.replace(at, from.size(), to);
    };
    const std::string gameLine = "Stream: 6 " + sha256Hex("stream") + " 20 patchlist_1/system/game.exe.zip\n";
    // Paths are listed in ascending order without repeats, capitals before small letters, so
    // Settings.txt moved behind patchlist_1 is out of order. The expiry case puts the end one day
    // before the issue time of 2027-01-15.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"carriage returns", replaced("\n", "\r\n")},
        {"no final line feed", text.substr(0, text.size() - 1)},
        {"format version 2", replaced("Arvenhold-Manifest: 1", "Arvenhold-Manifest: 2")},
        {"fields swapped", replaced("Root-Version: 1\nSequence: 7", "Sequence: 7\nRoot-Version: 1")},
        {"leading zero", replaced("Sequence: 7", "Sequence: 07")},
        {"sequence 0", replaced("Sequence: 7", "Sequence: 0")},
        {"negative", replaced("Sequence: 7", "Sequence: -7")},
        {"blank after value", replaced("Sequence: 7", "Sequence: 7 ")},
        {"expiry before issue", replaced("Expires: 2027-01-22", "Expires: 2027-01-14")},
        {"upper-case digest", replaced(sha256Hex("stream"), "A" + sha256Hex("stream").substr(1))},
        {"short digest", replaced(sha256Hex("stream"), sha256Hex("stream").substr(1))},
        {"parent component", replaced("patchlist_1/system/game.exe.zip", "patchlist_1/../game.exe.zip")},
        {"absolute path", replaced("patchlist_1/system/game.exe.zip", "/patchlist_1/system/game.exe.zip")},
        {"backslash", replaced("patchlist_1/system/game.exe.zip", "patchlist_1\\system\\game.exe.zip")},
        {"listed twice", text + gameLine},
        {"stream without its unpacked size",
         replaced(gameLine, "Stream: 6 " + sha256Hex("stream") + " patchlist_1/system/game.exe.zip\n")},
        {"unpacked size with a leading zero", replaced(" 20 patchlist_1", " 020 patchlist_1")},
        {"unpacked size on a File line", replaced("Stream: 6", "File: 6")},
        {"out of order", replaced("File: 5 " + sha256Hex("hosts") + " Settings.txt\n", "") + "File: 5 " +
                             sha256Hex("hosts") + " Settings.txt\n"},
        {"unknown line", text + "Comment: hello\n"},
        {"blank line", text + "\n"},
        {"too large", text + std::string(maxManifestBytes, 'x')},
    };
    for (const auto& [name, bad] : cases) {
        // The exception type matters: an error of an unrelated type escaping from the parser fails
        // the case as well.
        EXPECT_THROW(parseManifest(bad), DocumentFormatError) << name;
    }
}

TEST(RootDocumentFormat, SignedTextIsEverythingBeforeTheSignatures) {
    testing::TestPublisher publisher;
    testing::TestKey root;
    publisher.makeFirstRoot(root);
    const std::string& text = publisher.roots[1];
    const RootDocument parsed = parseRootDocument(text);
    EXPECT_EQ(parsed.version, 1u);
    EXPECT_EQ(parsed.rootKey, root.key);
    EXPECT_EQ(parsed.manifestKey, publisher.manifestKey.key);
    EXPECT_EQ(parsed.successorKey, publisher.successorKey.key);
    // The signed text must match byte for byte what rootSignedText wrote, since the signature was
    // made over exactly those bytes.
    EXPECT_EQ(parsed.signedText, rootSignedText(1, root.key, publisher.manifestKey.key, publisher.successorKey.key));
    EXPECT_TRUE(text.starts_with("Arvenhold-Root: 1\nVersion: 1\nRoot-Key: " + lowerHex(root.key.data(), 32) + "\n"));
    EXPECT_TRUE(parsed.isSignedBy(root.key));
    EXPECT_FALSE(parsed.isSignedBy(publisher.manifestKey.key));

    std::string changedKey = text;
    // Skips the 14 characters of the field name and blank, then swaps the 64 hex digits of the
    // 32-byte key for another valid key. The document still parses, but the signature no longer
    // matches its text.
    changedKey.replace(changedKey.find("Manifest-Key: ") + 14, 64, lowerHex(publisher.successorKey.key.data(), 32));
    EXPECT_FALSE(parseRootDocument(changedKey).isSignedBy(root.key));

    const std::string signedText = parsed.signedText;
    // In order: no signature at all, the same signature three times, a blank line at the end, and
    // version 0. The last must fail for its version, as parsing alone does not reject a signature
    // that does not match.
    for (const std::string& bad :
         {signedText, text + text.substr(signedText.size()) + text.substr(signedText.size()), text + "\n",
          "Arvenhold-Root: 1\nVersion: 0\n" + text.substr(text.find("Root-Key"))}) {
        EXPECT_THROW(parseRootDocument(bad), DocumentFormatError) << bad;
    }
}

}  // namespace
}  // namespace arvenhold::core
