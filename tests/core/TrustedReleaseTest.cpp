// The client's side of a signed publish, over a real HTTP server on
// loopback: every attack of the tamper table is refused before anything is
// used, and a good publish is believed and remembered.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "core/FetchLimits.h"
#include "core/PublishedNames.h"
#include "core/ServerList.h"
#include "core/ServerListFetch.h"
#include "core/TrustedRelease.h"
#include "platform/HttpClient.h"
#include "tests/common/TempDir.h"
#include "tests/core/ManifestFixture.h"
#include "tools/publish/StaticFileServer.h"

namespace arvenhold::core {
namespace {

namespace fs = std::filesystem;
using testing::TestKey;
using testing::testNow;
using testing::TestPublisher;

// Creates the parent folders and replaces the whole file, so a shorter text leaves no tail of the
// earlier one.
void put(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Publishes a small release into a temporary web folder, serves it from a second thread and lets a
// client with its own state folder use it. Tests change the files on disk between two uses; the
// server needs no restart for that.
class TrustedReleaseTest : public ::testing::Test {
protected:
    // The order matters: the port is known only after bind, the origin needs the port, and the
    // manifest needs both the origin and a first root. Port 0 lets the system choose a free port,
    // so parallel runs do not collide.
    TrustedReleaseTest() : server(www.path()) {
        port = server.bind("127.0.0.1", 0);
        serving = std::thread([this] { server.run(); });
        origin = "127.0.0.1:" + std::to_string(port);
        publisher.makeFirstRoot(rootKey);
        writeRoots();
        publish(manifestFor(7, "1.1.0"), publisher.manifestKey);
    }
    // run() has to be stopped before join, or join would wait forever. Destroying the thread
    // unjoined would end the process, and the thread still uses the server until it has returned.
    ~TrustedReleaseTest() override {
        server.stop();
        serving.join();
    }

    // Rotations change only the map in `publisher`; a client sees them after this has written them
    // to the web folder.
    void writeRoots() {
        for (const auto& [version, text] : publisher.roots) put(www.path() / rootDocumentPath(version), text);
    }

    // Files of two servers and a successor, listed and copied by hash.
    ReleaseManifest manifestFor(std::uint64_t sequence, const std::string& launcherVersion) {
        // Building a manifest also rewrites the listed files, both under their plain path and
        // under their hash. Publishing again therefore undoes what a test changed in them.
        ReleaseManifest manifest;
        manifest.origin = origin;
        // The map is ordered by version, so its last key is the newest root; manifests made after
        // a rotation name the new root by themselves.
        manifest.rootVersion = publisher.roots.rbegin()->first;
        manifest.sequence = sequence;
        manifest.issued = testNow - 3600;
        manifest.expires = testNow + 3600;
        manifest.launcher = ManifestLauncher{launcherVersion, successor.size(), sha256Hex(successor)};
        // The map yields its paths in ascending byte order, which is the order the manifest lists
        // them in.
        for (const auto& [path, content] : files) {
            put(www.path() / path, content);
            put(www.path() / byHashPath(sha256Hex(content)), content);
            manifest.files.push_back({path, content.size(), sha256Hex(content)});
        }
        return manifest;
    }

    void publish(const ReleaseManifest& manifest, const TestKey& key) {
        const std::string text = serializeManifest(manifest);
        put(www.path() / manifestName, text);
        put(www.path() / manifestSignatureName, signEd25519(text, *key.secret));
    }

    // The copy that clients of a signed release download. Tests change this one, as a change to
    // the file under its plain path would go unnoticed.
    fs::path byHash(const std::string& path) const { return www.path() / byHashPath(sha256Hex(files.at(path))); }

    // The root key is that of root 1 even after rotations, so a client always begins as an old
    // launcher and has to follow the chain.
    TrustSettings settings(std::int64_t runStart = testNow) const {
        return {rootKey.key, origin, state.path(), runStart};
    }

    std::string url(const std::string& path) const { return "http://" + origin + "/" + path; }

    // What a client run uses: the patch list of server 1, one stream and
    // the successor with its signature.
    void useRelease(std::int64_t runStart = testNow) {
        // The addresses below carry a doubled slash and a backslash, as the engine builds them,
        // and must still find the listed paths.
        platform::HttpClient http;
        const TrustedRelease release = TrustedRelease::establish(http, settings(runStart));
        EXPECT_EQ(release.fetchText(http, url("patchlist_1//patchlist.patchl"), patchListMaxBytes),
                  files.at("patchlist_1/patchlist.patchl"));
        EXPECT_EQ(release.fetchText(http, url("patchlist_1/system\\game.exe.zip"), patchListMaxBytes),
                  files.at("patchlist_1/system/game.exe.zip"));
        // A successor that is not newer gives an empty result, not an exception. It is turned into
        // TrustRefused here so that the table can treat this case like the others: 1.1.0 is newer
        // than 1.0.0, 0.9 is not.
        const auto newer = release.newerSuccessor("1.0.0");
        if (!newer) throw TrustRefused("no newer successor");
        release.checkSuccessorContent(successor.size(), sha256Hex(successor));
        if (release.successorKey() != publisher.successorKey.key) throw TrustRefused("another successor key");
    }

    TestKey rootKey;
    TestPublisher publisher;
    const std::string successor = "launcher program";
    const std::map<std::string, std::string> files = {
        {"patchlist_1/patchlist.patchl", "heading...\r\n\\system\\game.exe;0123\r\n[NORMAL]\r\n"},
        {"patchlist_1/system/game.exe.zip", "stream of server 1"},
        {"patchlist_2/patchlist.patchl", "heading...\r\n\\system\\evil.exe;4567\r\n[NORMAL]\r\n"},
    };
    // Declared before `server`, which is constructed with this folder's path; members are
    // initialised in the order of declaration.
    arvenhold::testing::TempDir www{"arvenhold-www"};
    arvenhold::testing::TempDir state{"arvenhold-state"};
    publish::StaticFileServer server;
    std::thread serving;
    int port = 0;
    std::string origin;
};

// The first use stores what was believed, the second must accept the same manifest against that
// stored copy.
TEST_F(TrustedReleaseTest, AGoodPublishIsBelievedAndRememberedForItsHostOnly) {
    ASSERT_NO_THROW(useRelease());
    std::size_t stored = 0;
    // The walk counts files and folders alike, so the count of one below also says that a single
    // host leaves a single file directly in the folder. Its mode must be exactly 0600.
    for (const auto& entry : fs::recursive_directory_iterator(state.path() / "trust")) {
        ++stored;
        EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(stored, 1u);
    ASSERT_NO_THROW(useRelease()) << "the same manifest again";

    platform::HttpClient http;
    const TrustedRelease release = TrustedRelease::establish(http, settings());
    EXPECT_THROW(release.fetchText(http, url("patchlist_3/patchlist.patchl"), patchListMaxBytes), TrustRefused)
        << "not listed";
    // The path is listed, but for this origin only; the same path on another host gets no trust
    // from it.
    EXPECT_THROW(release.fetchText(http, "http://elsewhere.test/patchlist_1/patchlist.patchl", patchListMaxBytes),
                 TrustRefused);
    // The first check passes size and digest of content one byte too long. The second keeps the
    // listed size of 16 bytes and differs in letter case only, so the digest alone has to catch
    // it.
    EXPECT_THROW(release.checkSuccessorContent(successor.size() + 1, sha256Hex(successor + "!")), TrustRefused);
    EXPECT_THROW(release.checkSuccessorContent(successor.size(), sha256Hex("launcher PROGRAM")), TrustRefused);
}

TEST_F(TrustedReleaseTest, RefusesEveryAttackOfTheTamperTable) {
    // Without other values a case runs at testNow and expects a refusal for a reason other than
    // expiry.
    struct Case {
        const char* name;
        std::function<void()> attack;
        std::int64_t runStart = testNow;
        bool expired = false;
    };
    TestKey unknown, root2;
    // The swapped list has the same 45 bytes in length as the right one, and the changed stream
    // keeps its 18, so in both cases only the digest gives them away. The larger file keeps the
    // listed content and adds a tail.
    const std::vector<Case> cases = {
        {"a changed list line",
         [&] {
             // The first 40 characters reach into the marker, up to "[NORM", so the result names
             // evil.exe and is 56 bytes long where 45 are listed.
             put(byHash("patchlist_1/patchlist.patchl"),
                 files.at("patchlist_2/patchlist.patchl").substr(0, 40) + "0123\r\n[NORMAL]\r\n");
         }},
        {"a changed stream", [&] { put(byHash("patchlist_1/system/game.exe.zip"), "stream of server X"); }},
        {"a swapped list of another server",
         [&] { put(byHash("patchlist_1/patchlist.patchl"), files.at("patchlist_2/patchlist.patchl")); }},
        {"a file larger than listed",
         [&] { put(byHash("patchlist_1/system/game.exe.zip"), files.at("patchlist_1/system/game.exe.zip") + "tail"); }},
        {"an old manifest replayed",
         [&] {
             publish(manifestFor(8, "1.1.0"), publisher.manifestKey);
             // Using sequence 8 stores it; without this step the correctly signed sequence 7 that
             // follows would be no replay, only the manifest already known.
             useRelease();
             publish(manifestFor(7, "1.1.0"), publisher.manifestKey);
         }},
        {"a manifest with an unknown key", [&] { publish(manifestFor(9, "1.1.0"), unknown); }},
        {"an expired manifest", [] {}, testNow + 3600, true},
        {"a stripped signature", [&] { fs::remove(www.path() / manifestSignatureName); }},
        {"a manifest for another host",
         [&] {
             // Sequence 9 is above the stored 7 and the signature is right, which leaves the
             // origin as the only ground for refusal.
             ReleaseManifest other = manifestFor(9, "1.1.0");
             other.origin = "mirror.test";
             publish(other, publisher.manifestKey);
         }},
        {"a rotation with one signature missing",
         [&] {
             // Root 2 is signed by its own new key but not by root 1's. It names `unknown` as
             // manifest key, and the manifest published next is signed with that key.
             put(www.path() / rootDocumentPath(2),
                 appendRootSignature(rootSignedText(2, root2.key, unknown.key, publisher.successorKey.key),
                                     *root2.secret));
             publish(manifestFor(9, "1.1.0"), unknown);
         }},
        {"a successor of a lower version correctly signed",
         [&] { publish(manifestFor(9, "0.9"), publisher.manifestKey); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sequence 8 remembered from an earlier case would make the baseline's 7 a replay, so
        // each case starts with empty state.
        fs::remove_all(state.path());
        fs::create_directories(state.path());
        publish(manifestFor(7, "1.1.0"), publisher.manifestKey);
        // Publishing again restores files, manifest and signature but no root documents, so a root
        // 2 left by a case is removed here. Removing a file that does not exist is no error.
        fs::remove(www.path() / rootDocumentPath(2));
        // This shows that the refusal below is due to the change, and it stores sequence 7 for the
        // manifest that follows to be measured against.
        ASSERT_NO_THROW(useRelease()) << "the publish before the attack";
        c.attack();
        try {
            useRelease(c.runStart);
            ADD_FAILURE() << "accepted";
        } catch (const TrustRefused& refused) {
            // Expiry is reported apart from the other refusals, so the flag must be set for the
            // expired case and for no other. An exception of another type fails the test: even a
            // signature file that is gone has to end in TrustRefused.
            EXPECT_EQ(refused.expired, c.expired) << refused.what();
        }
    }
}

TEST_F(TrustedReleaseTest, ALauncherOfRootOneFollowsARotationToRootThree) {
    TestKey root2, root3, manifest3;
    // The rotations come before manifestFor below, which takes the root version from the
    // publisher's newest root, here 3.
    publisher.rotate(rootKey, root2, publisher.manifestKey);
    publisher.rotate(root2, root3, manifest3);
    writeRoots();
    publish(manifestFor(8, "1.1.0"), manifest3);
    ASSERT_NO_THROW(useRelease());

    platform::HttpClient http;
    EXPECT_EQ(TrustedRelease::establish(http, settings()).root().version, 3u);
    // Sequence and root version are right for a new manifest; the first manifest key is the only
    // thing that root 3 does not accept.
    publish(manifestFor(9, "1.1.0"), publisher.manifestKey);
    EXPECT_THROW(TrustedRelease::establish(http, settings()), TrustRefused) << "the retired manifest key";
}

// The start-up server list of a launcher built with a root key: read only
// as the host's manifest lists it; an expired manifest still names the tabs
// and stores nothing.
class ServerListFetchTest : public TrustedReleaseTest {
protected:
    // The base has already published sequence 7 without a server list. Replacing it with other
    // bytes of the same sequence is no replay, because no client has stored anything yet.
    ServerListFetchTest() {
        hosts.downloadHost = origin;
        publish(withList(manifestFor(7, "1.1.0"), serverList), publisher.manifestKey);
    }

    // The manifest with Settings.txt holding `list` listed too, first as
    // paths ascend byte by byte.
    ReleaseManifest withList(ReleaseManifest manifest, const std::string& list) {
        put(www.path() / serverListName, list);
        put(www.path() / byHashPath(sha256Hex(list)), list);
        // Capital letters come before small ones in ASCII, so Settings.txt belongs ahead of the
        // patchlist_ paths.
        manifest.files.insert(manifest.files.begin(), {std::string(serverListName), list.size(), sha256Hex(list)});
        return manifest;
    }

    FetchedServerList fetch(std::int64_t runStart = testNow) { return fetchServerList(hosts, settings(runStart)); }

    // Everything kept in the state folder's trust files.
    std::string storedTrust() const {
        std::string all;
        // Iterating a folder that does not exist would throw; an empty string stands for nothing
        // stored yet, so the first store shows up as a difference.
        if (!fs::exists(state.path() / "trust")) return all;
        for (const auto& entry : fs::directory_iterator(state.path() / "trust")) {
            std::ifstream in(entry.path(), std::ios::binary);
            all += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }

    ServiceHosts hosts;
    const std::string serverList = "3\r\nEmberfall\r\nNorthwatch\r\nDuskmoor\r\n\r\n";
};

// An expired manifest may still supply the list, marked as expired, but leaves no trace in the
// state. The other checks hold regardless of expiry, so a replay or a foreign origin is refused
// after expiry too.
TEST_F(ServerListFetchTest, UsesOnlyTheListedListAndAnExpiredOneWithoutStoringIt) {
    // What the launcher makes of it. Only a manifest that passed every
    // check, its expiry included, is stored (also when its list is refused).
    enum Outcome { used, usedExpired, listRefused, manifestRefused };
    struct Case {
        const char* name;
        std::function<void()> attack;
        Outcome outcome;
        std::int64_t runStart = testNow;
    };
    const std::string otherList = "4\r\nForeign\r\nServers\r\nOf\r\nElsewhere\r\n";
    // The by-hash copy of the right list. Changing it leaves the manifest valid, so the outcome is
    // listRefused and not manifestRefused.
    const fs::path listCopy = www.path() / byHashPath(sha256Hex(serverList));
    auto replaySequence7 = [&] {
        publish(withList(manifestFor(8, "1.1.0"), serverList), publisher.manifestKey);
        // Runs at testNow even in the expired cases; a run after expiry would store nothing and
        // the later sequence 7 would be accepted.
        fetch();
        publish(withList(manifestFor(7, "1.1.0"), serverList), publisher.manifestKey);
    };
    auto otherHost = [&] {
        ReleaseManifest other = withList(manifestFor(9, "1.1.0"), otherList);
        other.origin = "mirror.test";
        publish(other, publisher.manifestKey);
    };
    TestKey unknown;
    // Equal to the `expires` of each manifest made here, so the first expired second is the one
    // tested.
    const std::int64_t afterExpiry = testNow + 3600;
    const std::vector<Case> cases = {
        {"the published list", [] {}, used},
        {"a changed Settings.txt of the same size",
         [&] { put(listCopy, "3\r\nEmberfall\r\nNorthwatch\r\nDuskmoox\r\n\r\n"); }, listRefused},
        {"a longer Settings.txt", [&] { put(listCopy, serverList + "5th\r\n"); }, listRefused},
        {"a manifest that lists no server list", [&] { publish(manifestFor(9, "1.1.0"), publisher.manifestKey); },
         listRefused},
        {"another host's manifest and list", otherHost, manifestRefused},
        {"a replayed manifest", replaySequence7, manifestRefused},
        {"a manifest with an unknown key", [&] { publish(withList(manifestFor(9, "1.1.0"), otherList), unknown); },
         manifestRefused},
        {"an expired manifest", [] {}, usedExpired, afterExpiry},
        {"an expired manifest with a changed list", [&] { put(listCopy, otherList); }, listRefused, afterExpiry},
        {"an expired manifest replayed", replaySequence7, manifestRefused, afterExpiry},
        {"an expired manifest of another host", otherHost, manifestRefused, afterExpiry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the stored trust is cleared here; the publish on the next line puts back the listed
        // files and the manifest.
        fs::remove_all(state.path() / "trust");
        publish(withList(manifestFor(7, "1.1.0"), serverList), publisher.manifestKey);
        c.attack();
        // Taken after the change, because the replay case fetches and stores sequence 8 itself.
        // Taken earlier, that store would be put down to the fetch under test.
        const std::string storedBefore = storedTrust();
        try {
            const FetchedServerList fetched = fetch(c.runStart);
            EXPECT_TRUE(c.outcome == used || c.outcome == usedExpired) << "accepted";
            EXPECT_EQ(fetched.lines, serverListLines(serverList));
            EXPECT_EQ(fetched.expired, c.outcome == usedExpired);
            EXPECT_EQ(fetched.release.has_value(), c.outcome == used) << "only a believed release is handed on";
        } catch (const TrustRefused& refused) {
            EXPECT_TRUE(c.outcome == listRefused || c.outcome == manifestRefused) << refused.what();
            // Expiry alone no longer refuses a server list, so a refusal must have another cause
            // and must not be reported as expiry.
            EXPECT_FALSE(refused.expired) << refused.what();
        }
        // Storing depends on the manifest and not on the list: a changed list at testNow is
        // refused, yet its manifest is remembered, while the same change after expiry stores
        // nothing.
        const bool believed = c.outcome != manifestRefused && c.runStart < afterExpiry;
        EXPECT_EQ(storedTrust() != storedBefore, believed) << "stored what was not believed, or not what was";
    }
}

TEST_F(ServerListFetchTest, ALauncherWithoutARootKeyReadsThePlainListAsBefore) {
    fs::remove(www.path() / manifestName);
    // With the manifest gone and the by-hash copy spoilt, only the plain Settings.txt can still
    // give the right lines, which shows that it is the one read.
    put(www.path() / byHashPath(sha256Hex(serverList)), "not the list");
    const FetchedServerList fetched = fetchServerList(hosts, std::nullopt);
    EXPECT_EQ(fetched.lines, serverListLines(serverList));
    EXPECT_FALSE(fetched.expired);
    EXPECT_FALSE(fetched.release);
    EXPECT_FALSE(fs::exists(state.path() / "trust"));
    // A manifest that cannot be fetched surfaces as HttpError, not TrustRefused, and there is no
    // fallback to the plain list.
    EXPECT_THROW(fetch(), platform::HttpError) << "with a root key the missing manifest is an error";
}

// Backslashes become slashes and doubled slashes collapse, since the result must equal a listed
// path byte for byte. A URL of another origin gives nullopt.
TEST(ManifestPathOf, MapsTheUrlsTheEngineFetches) {
    EXPECT_EQ(manifestPathOf("http://h:1/patchlist_1//system\\game.exe.zip", "h:1"), "patchlist_1/system/game.exe.zip");
    EXPECT_EQ(manifestPathOf("http://h:1/Version.txt", "h:1"), "Version.txt");
    // "h:12" starts with "h:1", so comparing only the beginning of the URL would take port 12 for
    // port 1.
    EXPECT_EQ(manifestPathOf("http://h:12/Version.txt", "h:1"), std::nullopt);
    EXPECT_EQ(manifestPathOf("http://other/Version.txt", "h"), std::nullopt);
}

}  // namespace
}  // namespace arvenhold::core
