/*
 * Signs manifests with keys made in the test and checks what acceptManifest accepts or refuses,
 * then builds chains of root documents and checks how far they are followed. The manifest cases
 * share one fixture, whose parsed root names the manifest key; a case varies the bytes, the
 * signature or the stored manifest and leaves the root alone. The chain cases let TestPublisher
 * produce root documents in order, a first root and then rotations, and hand its fetch() to
 * findAnchorRoot and walkRootChain. A manifest is then judged under the root that the walk ends
 * at.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ManifestAcceptance.h"
#include "core/RootChain.h"
#include "tests/core/ManifestFixture.h"

namespace arvenhold::core {
namespace {

using testing::sampleManifest;
using testing::TestKey;
using testing::testNow;
using testing::TestPublisher;

struct SignedManifest {
    std::string text;
    std::string signature;
};

// The signature covers exactly the serialized bytes, so text and signature travel together;
// serializing again after an edit needs a new signature.
SignedManifest signManifest(const ReleaseManifest& manifest, const TestKey& key) {
    const std::string text = serializeManifest(manifest);
    return {text, signEd25519(text, *key.secret)};
}

class ManifestAcceptanceTest : public ::testing::Test {
protected:
    // The first root has to be made before it is parsed: roots is a map, and roots[1] on an absent
    // entry would insert an empty document instead of failing.
    ManifestAcceptanceTest() {
        publisher.makeFirstRoot(rootKey);
        root = parseRootDocument(publisher.roots[1]);
    }

    // `stored` is the text of the manifest accepted last, or nullopt when there is none. It is
    // only a view, so the string passed in must outlive the rules; the tests pass locals that do.
    ManifestRules rules(std::optional<std::string_view> stored = std::nullopt) const {
        return {root, "dl.test:8080", testNow, stored};
    }

    TestKey rootKey;
    TestPublisher publisher;
    RootDocument root;
};

TEST_F(ManifestAcceptanceTest, AcceptsAFreshManifestAndTheSameOneAgain) {
    const SignedManifest good = signManifest(sampleManifest(), publisher.manifestKey);
    EXPECT_EQ(acceptManifest(good.text, good.signature, rules()), sampleManifest());
    // Meeting the stored manifest again is no replay as long as the bytes are identical; a client
    // that runs twice between two publishes depends on this.
    EXPECT_EQ(acceptManifest(good.text, good.signature, rules(good.text)), sampleManifest());

    ReleaseManifest newer = sampleManifest();
    newer.sequence = 8;
    const SignedManifest next = signManifest(newer, publisher.manifestKey);
    EXPECT_EQ(acceptManifest(next.text, next.signature, rules(good.text)).sequence, 8u);
}

TEST_F(ManifestAcceptanceTest, RefusesEveryTamperedOrStaleManifest) {
    const SignedManifest good = signManifest(sampleManifest(), publisher.manifestKey);
    // Each call starts from a fresh sample, so the edits of one case never add up with those of
    // another.
    auto edited = [&](auto change) {
        ReleaseManifest manifest = sampleManifest();
        change(manifest);
        return manifest;
    };
    std::string changedListLine = good.text;
    // A SHA-256 in hex is 64 characters, so the digest is swapped without moving any other byte.
    // If the sample did not list the digest of "list", find would return npos and replace would
    // throw.
    changedListLine.replace(changedListLine.find(sha256Hex("list")), 64, sha256Hex("evil list"));
    const SignedManifest older =
        signManifest(edited([](ReleaseManifest& m) { m.sequence = 6; }), publisher.manifestKey);
    // The sequence stays equal to the stored one while the list loses its last file. Equal
    // sequences with different bytes count as a replay, otherwise two manifests could claim the
    // same place in the order.
    const SignedManifest sameSequenceOtherBytes =
        signManifest(edited([](ReleaseManifest& m) { m.files.pop_back(); }), publisher.manifestKey);
    TestKey unknownKey;

    // Text and signature are owned copies because many come from temporaries; `stored` may be a
    // view because good.text outlives the table.
    struct Case {
        const char* name;
        std::string text;
        std::string signature;
        std::optional<std::string_view> stored;
        ManifestRefusal reason;
    };
    // Apart from its one defect a case is correct, so the expected reason points at a single
    // check. Where text and signature come from two separate signManifest calls they still match,
    // since Ed25519 signatures are deterministic and the edit is the same. The malformed text is
    // signed with the right manifest key, so it gets past the signature check and fails on its
    // form.
    const std::vector<Case> cases = {
        {"a changed list line", changedListLine, good.signature, std::nullopt, ManifestRefusal::badSignature},
        {"a stripped signature", good.text, "", std::nullopt, ManifestRefusal::badSignature},
        {"a truncated signature", good.text, good.signature.substr(1), std::nullopt, ManifestRefusal::badSignature},
        {"an unknown key", good.text, signEd25519(good.text, *unknownKey.secret), std::nullopt,
         ManifestRefusal::badSignature},
        {"the successor key", good.text, signEd25519(good.text, *publisher.successorKey.secret), std::nullopt,
         ManifestRefusal::badSignature},
        {"the root key", good.text, signEd25519(good.text, *rootKey.secret), std::nullopt,
         ManifestRefusal::badSignature},
        {"another server's manifest",
         signManifest(edited([](ReleaseManifest& m) { m.origin = "mirror.test"; }), publisher.manifestKey).text,
         signManifest(edited([](ReleaseManifest& m) { m.origin = "mirror.test"; }), publisher.manifestKey).signature,
         std::nullopt, ManifestRefusal::otherOrigin},
        {"another root version",
         signManifest(edited([](ReleaseManifest& m) { m.rootVersion = 2; }), publisher.manifestKey).text,
         signManifest(edited([](ReleaseManifest& m) { m.rootVersion = 2; }), publisher.manifestKey).signature,
         std::nullopt, ManifestRefusal::otherRoot},
        {"an old manifest replayed", older.text, older.signature, good.text, ManifestRefusal::replayed},
        {"the same Sequence with other files", sameSequenceOtherBytes.text, sameSequenceOtherBytes.signature, good.text,
         ManifestRefusal::replayed},
        {"an expired manifest",
         signManifest(edited([](ReleaseManifest& m) {
                          // The expiry equals the current time, which pins the bound: a manifest
                          // is already expired at the second named by `expires`, not one second
                          // later. Issue lies eight days, 691200 seconds, earlier, so the two
                          // times stay in order.
                          m.issued = testNow - 8 * 86400;
                          m.expires = testNow;
                      }),
                      publisher.manifestKey)
             .text,
         signManifest(edited([](ReleaseManifest& m) {
                          m.issued = testNow - 8 * 86400;
                          m.expires = testNow;
                      }),
                      publisher.manifestKey)
             .signature,
         std::nullopt, ManifestRefusal::expired},
        {"signed but malformed", "Arvenhold-Manifest: 1\r\n",
         signEd25519("Arvenhold-Manifest: 1\r\n", *publisher.manifestKey.secret), std::nullopt,
         ManifestRefusal::malformed},
    };
    for (const Case& c : cases) {
        try {
            acceptManifest(c.text, c.signature, rules(c.stored));
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ManifestRefused& refused) {
            // Comparing the reason catches a case that is refused by a different check than the
            // one it was written for.
            EXPECT_EQ(refused.reason, c.reason) << c.name << ": " << refused.what();
        }
    }
}

// Root 2 keeps the manifest key and root 3 replaces it, so the walk has to pass a rotation of the
// root key alone before one that changes both.
TEST(RootChain, ALauncherOfRootOneFollowsToRootThreeAndTrustsItsManifestKey) {
    TestKey root1, root2, root3, manifestKey3;
    TestPublisher publisher;
    publisher.makeFirstRoot(root1);
    publisher.rotate(root1, root2, publisher.manifestKey);
    publisher.rotate(root2, root3, manifestKey3);

    // The launcher knows only a root key, not a version; the anchor is the document that names
    // this key, here version 1.
    const RootDocument start = findAnchorRoot(root1.key, publisher.fetch());
    EXPECT_EQ(start.version, 1u);
    const RootDocument newest = walkRootChain(start, publisher.fetch());
    EXPECT_EQ(newest.version, 3u);
    EXPECT_EQ(newest.rootKey, root3.key);
    EXPECT_EQ(newest.manifestKey, manifestKey3.key);

    ReleaseManifest manifest = sampleManifest();
    // A manifest must name the version of the root it is judged under, or it is refused as
    // otherRoot.
    manifest.rootVersion = 3;
    const SignedManifest byNewKey = signManifest(manifest, manifestKey3);
    const ManifestRules rules{newest, "dl.test:8080", testNow, std::nullopt};
    EXPECT_EQ(acceptManifest(byNewKey.text, byNewKey.signature, rules).rootVersion, 3u);
    // The manifest is the one just accepted and only the signing key differs, so the refusal comes
    // from the key that root 3 no longer names.
    const SignedManifest byRetiredKey = signManifest(manifest, publisher.manifestKey);
    EXPECT_THROW(acceptManifest(byRetiredKey.text, byRetiredKey.signature, rules), ManifestRefused);

    // A launcher built with the newest root key finds its own document and
    // trusts nothing before it.
    EXPECT_EQ(findAnchorRoot(root3.key, publisher.fetch()).version, 3u);
}

// A rotation counts only with signatures of both the outgoing and the incoming root key, and only
// when the document names the version it was fetched as.
TEST(RootChain, RefusesARotationThatLacksASignatureOrSkipsAVersion) {
    TestKey root1, root2, intruder;
    TestPublisher base;
    base.makeFirstRoot(root1);
    const RootDocument trusted = parseRootDocument(base.roots[1]);
    const std::string text2 = rootSignedText(2, root2.key, base.manifestKey.key, base.successorKey.key);
    // This text names version 3 but is served as number 2 below, carrying both required
    // signatures, so its version is the only thing wrong.
    const std::string text3 = rootSignedText(3, root2.key, base.manifestKey.key, base.successorKey.key);

    const std::vector<std::pair<const char*, std::map<std::uint64_t, std::string>>> cases = {
        {"only the old key", {{2, appendRootSignature(text2, *root1.secret)}}},
        {"only the new key", {{2, appendRootSignature(text2, *root2.secret)}}},
        {"the new key and an intruder",
         {{2, appendRootSignature(appendRootSignature(text2, *intruder.secret), *root2.secret)}}},
        {"a document naming another version",
         {{2, appendRootSignature(appendRootSignature(text3, *root1.secret), *root2.secret)}}},
        {"a malformed document", {{2, "Arvenhold-Root: 1\n"}}},
    };
    for (const auto& [name, documents] : cases) {
        TestPublisher publisher;
        // The map holds just number 2. The walk starts at the already parsed `trusted` and asks
        // for the next version, so root 1 need not be there.
        publisher.roots = documents;
        EXPECT_THROW(walkRootChain(trusted, publisher.fetch()), RootChainError) << name;
    }
    // A key that no root document names is an error, not an empty result.
    EXPECT_THROW(findAnchorRoot(intruder.key, base.fetch()), RootChainError);
}

TEST(RootChain, FollowsAsManyStepsAsAllowedAndRefusesOneMore) {
    TestKey root1;
    TestPublisher publisher;
    publisher.makeFirstRoot(root1);
    const RootDocument trusted = parseRootDocument(publisher.roots[1]);
    // keys[i] belongs to root i + 2, as root 1 has its own key; the extra element is for the step
    // beyond the limit. With a limit of 3, keys[0] to keys[2] serve roots 2 to 4 and keys[3]
    // serves root 5.
    std::vector<TestKey> keys(maxRootSteps + 1);
    publisher.rotate(root1, keys[0], publisher.manifestKey);
    // The first rotation is done above, so this loop adds maxRootSteps - 1 more. With a limit of 3
    // it runs for i = 1 and 2 and ends at root 4, which is 1 + 3.
    for (int i = 1; i < maxRootSteps; ++i) publisher.rotate(keys[i - 1], keys[i], publisher.manifestKey);

    const RootDocument newest = walkRootChain(trusted, publisher.fetch());
    EXPECT_EQ(newest.version, 1u + maxRootSteps);
    EXPECT_EQ(newest.rootKey, keys[maxRootSteps - 1].key);

    publisher.rotate(keys[maxRootSteps - 1], keys[maxRootSteps], publisher.manifestKey);
    // A chain that is too long is refused as a whole; the walk does not stop quietly at the last
    // root within the limit.
    EXPECT_THROW(walkRootChain(trusted, publisher.fetch()), RootChainError);
    // From the newest root the last step alone is one to follow.
    EXPECT_EQ(walkRootChain(newest, publisher.fetch()).version, 2u + maxRootSteps);
}

}  // namespace
}  // namespace arvenhold::core
