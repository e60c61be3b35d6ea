/*
 * Runs whole version checks against a web server on the loopback address and looks at what is left
 * on disk, what was reported and how often the successor was requested. A test sets the published
 * answers and the settings, runCheck starts the downloader through the owner and serves the main
 * thread until the run is over, and the recording view then holds the status codes, bar values and
 * hand-over calls. The answers sit behind a mutex because the server's threads read them during
 * the run, so tests change them through publish or publishSigned.
 */
#include "selfupdate/VersionDownloaderThread.h"

#include "core/PublishedNames.h"
#include "core/StatusTexts.h"
#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "selfupdate/RestartScript.h"
#include "tests/common/LoopbackServer.h"
#include "tests/selfupdate/SigningKey.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace arvenhold::selfupdate {
namespace {

namespace fs = std::filesystem;

// Records what the version check reports: status events as their codes,
// the file bar as fractions (0 for a reset, 1 for the full bars at the end).
class RecordingView : public VersionObserver {
public:
    void versionChecking() override { codes.push_back(core::statusCheckingVersion); }
    void versionUnavailable() override { codes.push_back(core::statusVersionCheckFailed); }
    void successorFound() override { codes.push_back(core::statusWaitForSoftwareUpdate); }
    void restarting() override { codes.push_back(core::statusRestartNow); }
    void versionChecked() override { codes.push_back(core::statusCheckingCompleted); }
    void updateInformationExpired() override { ++expiredReports; }
    void fileProgressReset() override { fileBar.push_back(0); }
    // Divides as double, so 50 bytes of 200 are kept as 0.25; in whole numbers the bar would read
    // 0 until the end.
    void transferProgress(std::int64_t received, std::int64_t announced) override {
        fileBar.push_back(static_cast<double>(received) / static_cast<double>(announced));
    }
    // Counted apart from the bar, where a transfer that has reached its announced length also
    // leaves a 1.
    void progressFilled() override {
        fileBar.push_back(1);
        ++fills;
    }
    // Records the request without running anything; startSucceeds decides which answer the code
    // under test gets.
    bool startRestartScript(const fs::path& script, const fs::path& workingDirectory) override {
        opened.push_back({script.string(), workingDirectory});
        return startSucceeds;
    }
    void closeMainWindow() override { ++closes; }

    std::vector<std::int32_t> codes;
    std::vector<double> fileBar;
    int fills = 0;
    int expiredReports = 0;
    std::vector<std::pair<std::string, fs::path>> opened;
    bool startSucceeds = true;
    int closes = 0;
};

// What the download host publishes; handlers read it on the server's threads.
struct Publication {
    int versionStatus = 200;
    std::string version = "1.0";
    // Sent in chunks, so the answer carries no length and there is no total to measure progress
    // against.
    bool versionChunked = false;
    bool versionEndless = false;  // an answer that never ends
    std::string successor = "new launcher bytes";
    bool successorBreaksOff = false;
    bool successorStalls = false;
    std::optional<std::string> signature;  // none: "new_version.new.sig" answers 404
};

// Port 0 in the zeroed address lets the system choose a free port, which getsockname then reads
// back. The socket is bound but never listens, and it is closed before the return, so it leaves
// nothing there to take a connection.
std::uint16_t portWithNoListener() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.currentVersion = "1.0";
        settings.publicKeyHex = key.publicKeyHex();
        settings.installDirectory = dir.path();
        settings.packaged = false;
        routeDownloadHost();
        server.start();
        const std::string url = server.url("");
        hosts.downloadHost = url.substr(std::string("http://").size());
    }

    void publishSigned(const std::string& version, const std::string& successor) {
        std::lock_guard lock(mutex);
        published.version = version;
        published.successor = successor;
        published.signature = key.sign(successor);
    }

    // `change` runs with the mutex held, and std::mutex is not recursive: it must edit the
    // publication directly and not call publish, publishSigned or successorRequests.
    template <typename Change>
    void publish(Change change) {
        std::lock_guard lock(mutex);
        change(published);
    }

    // Starts a version check through an owner.
    void startCheck() {
        // The owner takes over the run; `ended` counts its end handler, so a test can tell one
        // call from none or two.
        owner.start(std::make_unique<VersionDownloader>(mainThread, hosts, view, settings), [this] { ++ended; });
    }

    // One whole version check, from start to its end handler.
    void runCheck() {
        startCheck();
        mainThread.serveUntil([this] { return !owner.running(); });
    }

    // The state in which the user can go on: one full-bar report, with the bar still full at the
    // end, one end handler call, the window left open and no restart script started or left
    // behind. A failed ASSERT leaves just this function, not the test that called it.
    void expectUsableWithFullBarsAndStatus(std::int32_t code) {
        ASSERT_FALSE(view.codes.empty());
        EXPECT_EQ(view.codes.back(), code);
        ASSERT_FALSE(view.fileBar.empty());
        EXPECT_EQ(view.fileBar.back(), 1.0);
        EXPECT_EQ(view.fills, 1);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(view.closes, 0);
        EXPECT_TRUE(view.opened.empty());
        EXPECT_FALSE(fs::exists(dir.path() / "Installer.sh"));
    }

    void expectNoSuccessorLeft() { EXPECT_FALSE(fs::exists(dir.path() / core::successorName)); }

    // A server thread raises the count, so even reading it takes the mutex.
    int successorRequests() {
        std::lock_guard lock(mutex);
        return successorHits;
    }

    testing::TempDir dir;
    testing::SigningKey key;
    testing::LoopbackServer server;
    platform::PlainMainThread mainThread;
    core::ServiceHosts hosts;
    RecordingView view;
    SelfUpdateSettings settings;
    int ended = 0;
    platform::RunOwner owner;
    std::mutex mutex;
    Publication published;
    int successorHits = 0;

private:
    void routeDownloadHost() {
        server.server.Get("/Version.txt", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.status = published.versionStatus;
            // The target answers 9.9, newer than the 1.0 in the settings. A check that followed
            // the redirect would go on to ask for the successor.
            if (res.status == 302) res.set_header("Location", "/moved/Version.txt");
            if (published.versionEndless)
                return res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
                    // 16 is the length of the text, four times "1.1 ". write returns true as long
                    // as the client takes the bytes, so the provider is called again and again
                    // until the client breaks off.
                    return sink.write("1.1 1.1 1.1 1.1 ", 16);
                });
            if (!published.versionChunked) return res.set_content(published.version, "text/plain");
            // The provider runs after this handler has returned and released the mutex, so it
            // carries a copy of the text instead of reading `published`.
            res.set_chunked_content_provider("text/plain",
                                             [version = published.version](std::size_t, httplib::DataSink& sink) {
                                                 sink.write(version.data(), version.size());
                                                 sink.done();
                                                 return true;
                                             });
        });
        server.server.Get("/moved/Version.txt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("9.9", "text/plain");
        });
        server.server.Get("/new_version.new", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++successorHits;
            if (published.successorStalls) {
                // Half of the announced body is sent and then the transfer hangs. The 30 seconds
                // are longer than the 10 the cancel test allows, so a cancel that waited for the
                // server would be noticed.
                res.set_content_provider(
                    published.successor.size(), "application/octet-stream",
                    [this, body = published.successor](std::size_t, std::size_t, httplib::DataSink& sink) {
                        sink.write(body.data(), body.size() / 2);
                        server.stall(std::chrono::seconds(30));
                        return false;
                    });
                return;
            }
            if (!published.successorBreaksOff) return res.set_content(published.successor, "application/octet-stream");
            // Announces the whole length, sends half, then drops the connection.
            res.set_content_provider(
                published.successor.size(), "application/octet-stream",
                [body = published.successor](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The first call has offset 0 and writes half, such as 128 KiB of 256. The
                    // second finds the offset above 0 and returns false, which ends the connection
                    // short of the announced length.
                    if (offset > 0) return false;
                    sink.write(body.data(), body.size() / 2);
                    return true;
                });
        });
        server.server.Get("/new_version.new.sig", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            if (!published.signature) {
                res.status = 404;
                return;
            }
            res.set_content(*published.signature, "application/octet-stream");
        });
    }
};

// The product alone repeats after 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte 256 is 1.
// A block that is lost, doubled or out of place therefore shows up in a comparison.
std::string patternedBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + i / 251) & 0xFF);
    return bytes;
}

// --- The published version matches: nothing is downloaded.

// The same version, an older one (a replayed release), or a text that is no
// version: nothing is downloaded.
class NoNewerVersionTest : public VersionCheckTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(NoNewerVersionTest, EndsCheckedWithoutDownload) {
    publish([](Publication& p) { p.version = GetParam(); });
    // Stands for a script from an earlier update; expectUsableWithFullBarsAndStatus checks that it
    // is gone.
    testing::writeFile(dir.path() / "Installer.sh", "left over\n");
    runCheck();
    expectUsableWithFullBarsAndStatus(core::statusCheckingCompleted);
    EXPECT_EQ(view.codes.front(), core::statusCheckingVersion);
    EXPECT_EQ(successorRequests(), 0);
    expectNoSuccessorLeft();
}

INSTANTIATE_TEST_SUITE_P(PublishedTexts, NoNewerVersionTest,
                         ::testing::Values("1.0", "1.0\r\n",
                                           "\xEF\xBB\xBF"
                                           "1.0",
                                           " 1.0\n", "", "\r\n", "1.0.0", "0.9", "0.10.7\n", "1.1 beta", "v1.1"));

TEST_F(VersionCheckTest, AnswerWithoutLengthLeavesTheFileBarEmptyUntilTheEnd) {
    publish([](Publication& p) { p.versionChunked = true; });
    runCheck();
    // 0 is the reset and 1 the fill at the end; with no announced length nothing is recorded
    // between them.
    EXPECT_EQ(view.fileBar, (std::vector<double>{0, 1}));
    expectUsableWithFullBarsAndStatus(core::statusCheckingCompleted);
}

// --- A signed successor: downloaded beside the executable and handed over.

TEST_F(VersionCheckTest, SignedSuccessorIsWrittenAndTheRestartScriptStarted) {
    const std::string successor = patternedBytes(300 * 1024 + 3);
    publishSigned("1.1", successor);
    runCheck();

    EXPECT_EQ(testing::readFile(dir.path() / core::successorName), successor);
    const fs::path script = dir.path() / "Installer.sh";
    // The script has to wait for the launcher that wrote it, here the test process itself.
    EXPECT_EQ(testing::readFile(script), restartScriptText(ScriptFlavor::PosixShell, getpid()));
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    ASSERT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.opened[0].first, script.string());
    EXPECT_EQ(view.opened[0].second, dir.path());
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(view.codes, (std::vector<std::int32_t>{core::statusCheckingVersion, core::statusWaitForSoftwareUpdate,
                                                     core::statusRestartNow}));
    EXPECT_EQ(view.fills, 0) << "the window is closing";
    EXPECT_EQ(ended, 1);
}

// A launcher started elsewhere than its own folder: the script starts the
// successor in that working directory, the script itself still runs beside
// the executable.
TEST_F(VersionCheckTest, TheRestartScriptStartsTheSuccessorWhereThisLauncherStarted) {
    testing::TempDir startedIn("started in");
    settings.startDirectory = startedIn.path();
    publishSigned("1.1", patternedBytes(1024));
    runCheck();

    EXPECT_EQ(testing::readFile(dir.path() / "Installer.sh"),
              restartScriptText(ScriptFlavor::PosixShell, getpid(), startedIn.path().string()));
    ASSERT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.opened[0].second, dir.path());
}

TEST_F(VersionCheckTest, VersionAndSuccessorComeFromTheFirstHostThatAnswers) {
    const std::string successor = patternedBytes(1024);
    publishSigned("1.1", successor);
    // Nothing answers at the first host, so a correct file shows that the successor too was
    // fetched from the second.
    hosts.setDownloadHosts(
        std::vector<std::string>{"127.0.0.1:" + std::to_string(portWithNoListener()), hosts.downloadHost});
    runCheck();

    EXPECT_EQ(testing::readFile(dir.path() / core::successorName), successor);
    EXPECT_EQ(view.closes, 1);
}

TEST_F(VersionCheckTest, FileBarFollowsTheSuccessorDownload) {
    publishSigned("2.0", patternedBytes(2 * 1024 * 1024));
    runCheck();
    ASSERT_EQ(view.closes, 1);
    // Three transfers (version, successor, signature), each starting from an
    // empty bar and filling it; in between the bar never shrinks.
    int resets = 0;
    // With 2 MiB to fetch there must be a report strictly between 1/8 and 7/8; a bar that jumps
    // from 0 to 1 would pass the other checks.
    bool risesThroughTheMiddle = false;
    for (std::size_t i = 0; i < view.fileBar.size(); ++i) {
        const double part = view.fileBar[i];
        EXPECT_GE(part, 0.0);
        EXPECT_LE(part, 1.0);
        // A progress report with 0 bytes received would count as a reset too and bring the total
        // above 3.
        if (part == 0.0) {
            ++resets;
        } else if (i > 0) {
            EXPECT_GE(part, view.fileBar[i - 1]);
        }
        if (part > 0.125 && part < 0.875) risesThroughTheMiddle = true;
    }
    EXPECT_EQ(resets, 3);
    EXPECT_TRUE(risesThroughTheMiddle);
}

TEST_F(VersionCheckTest, AnOlderSuccessorFileIsReplacedWhole) {
    // 65536 bytes give way to 5. Writing over the old file without cutting it would leave old
    // bytes behind "short".
    testing::writeFile(dir.path() / core::successorName, patternedBytes(64 * 1024));
    publishSigned("1.0.1", "short");
    runCheck();
    EXPECT_EQ(testing::readFile(dir.path() / core::successorName), "short");
    EXPECT_EQ(view.closes, 1);
}

// --- An unverified successor is never kept or started.

struct SignatureCase {
    const char* name;
    // Gets the test's key as an argument, because the cases are built before the fixture that owns
    // the key.
    std::function<void(Publication&, const testing::SigningKey&)> change;

    friend void PrintTo(const SignatureCase& c, std::ostream* out) { *out << c.name; }
};

class UnverifiedSuccessorTest : public VersionCheckTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(UnverifiedSuccessorTest, IsDeletedAndTheLauncherStaysUsable) {
    publishSigned("1.1", patternedBytes(10000));
    // The publication is correctly signed first and then one thing is spoiled, so the refusal can
    // be put down to that.
    publish([this](Publication& p) { GetParam().change(p, key); });
    runCheck();
    EXPECT_EQ(successorRequests(), 1);
    expectUsableWithFullBarsAndStatus(core::statusWaitForSoftwareUpdate);
    expectNoSuccessorLeft();
}

// An Ed25519 signature is 64 bytes long, so TooShort sends 63 and TooLong 64 + 4096 = 4160.
// Missing answers 404, while Empty answers successfully with no bytes; both must be refused.
INSTANTIATE_TEST_SUITE_P(
    Signatures, UnverifiedSuccessorTest,
    ::testing::Values(
        SignatureCase{"Missing", [](Publication& p, const testing::SigningKey&) { p.signature.reset(); }},
        SignatureCase{
            "OfOtherBytes",
            [](Publication& p, const testing::SigningKey& key) { p.signature = key.sign(p.successor + "!"); }},
        SignatureCase{
            "ByAnotherKey",
            [](Publication& p, const testing::SigningKey&) { p.signature = testing::SigningKey().sign(p.successor); }},
        SignatureCase{"TooShort", [](Publication& p, const testing::SigningKey&) { p.signature->pop_back(); }},
        SignatureCase{"TooLong",
                      [](Publication& p, const testing::SigningKey&) { *p.signature += std::string(4096, 'x'); }},
        SignatureCase{"Empty", [](Publication& p, const testing::SigningKey&) { p.signature = ""; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a key nothing could ever be accepted: the successor is not even
// fetched, and the check ends as one that found nothing to do.
TEST_F(VersionCheckTest, NoUsableKeyBuiltInSkipsTheSuccessorDownload) {
    publishSigned("1.1", patternedBytes(10000));
    settings.publicKeyHex.clear();
    runCheck();
    EXPECT_EQ(successorRequests(), 0);
    expectUsableWithFullBarsAndStatus(core::statusCheckingCompleted);
    expectNoSuccessorLeft();
}

TEST_F(VersionCheckTest, SuccessorThatBreaksOffCountsAsFailedDownload) {
    publishSigned("1.1", patternedBytes(256 * 1024));
    publish([](Publication& p) { p.successorBreaksOff = true; });
    runCheck();
    expectUsableWithFullBarsAndStatus(core::statusWaitForSoftwareUpdate);
    expectNoSuccessorLeft();
}

TEST_F(VersionCheckTest, SuccessorPastTheSizeSettingIsBrokenOffAndDeleted) {
    const std::string successor = patternedBytes(200000);
    publishSigned("1.1", successor);
    // One byte below the size: 199999 allowed against 200000 sent. Together with the next test
    // this fixes the limit as inclusive.
    settings.successorMaxBytes = successor.size() - 1;
    runCheck();
    expectUsableWithFullBarsAndStatus(core::statusWaitForSoftwareUpdate);
    expectNoSuccessorLeft();
}

TEST_F(VersionCheckTest, SuccessorOfExactlyTheSizeSettingIsAccepted) {
    const std::string successor = patternedBytes(200000);
    publishSigned("1.1", successor);
    settings.successorMaxBytes = successor.size();
    runCheck();
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(testing::readFile(dir.path() / core::successorName), successor);
}

TEST_F(VersionCheckTest, SuccessorThatCannotBeCreatedCountsAsFailedDownload) {
    publishSigned("1.1", "bytes");
    // A directory of the same name makes opening the file for writing fail, whatever rights the
    // user has.
    fs::create_directory(dir.path() / core::successorName);
    runCheck();
    expectUsableWithFullBarsAndStatus(core::statusWaitForSoftwareUpdate);
    EXPECT_TRUE(fs::is_directory(dir.path() / core::successorName)) << "what this run did not create stays";
}

// --- A launcher that may not replace itself keeps its version: a packaged
// build, or one whose folder it cannot write (installed in a system folder).

struct KeptVersionCase {
    const char* name;
    std::function<void(SelfUpdateSettings&)> arrange;

    friend void PrintTo(const KeptVersionCase& c, std::ostream* out) { *out << c.name; }
};

class SelfReplacementRefusedTest : public VersionCheckTest, public ::testing::WithParamInterface<KeptVersionCase> {};

TEST_P(SelfReplacementRefusedTest, GoesOnAsWhenTheVersionsAreEqual) {
    publishSigned("1.1", "bytes");
    GetParam().arrange(settings);
    // A user such as root passes the permission check on a read-only folder, so that case would
    // prove nothing and is skipped. The other two cases do not get here: the packaged build is
    // ruled out by its flag, the removed folder by not existing.
    if (!settings.packaged && fs::exists(settings.installDirectory) &&
        access(settings.installDirectory.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user writes into read-only directories";
    runCheck();
    expectUsableWithFullBarsAndStatus(core::statusCheckingCompleted);
    EXPECT_EQ(view.codes.front(), core::statusCheckingVersion);
    EXPECT_EQ(successorRequests(), 0);
    expectNoSuccessorLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SelfReplacementRefusedTest,
    ::testing::Values(KeptVersionCase{"PackagedBuild", [](SelfUpdateSettings& s) { s.packaged = true; }},
                      KeptVersionCase{"ReadOnlyFolder",
                                      [](SelfUpdateSettings& s) {
                                          fs::permissions(s.installDirectory,
                                                          fs::perms::owner_read | fs::perms::owner_exec);
                                      }},
                      KeptVersionCase{"FolderGone", [](SelfUpdateSettings& s) { s.installDirectory /= "removed"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The hand-over fails on the main thread: the window stays open.

TEST_F(VersionCheckTest, ScriptThatDoesNotStartKeepsTheWindowOpen) {
    publishSigned("1.1", "bytes");
    view.startSucceeds = false;
    runCheck();
    EXPECT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(view.codes.back(), core::statusRestartNow);
    // Filled once because the launcher stays in use, whereas a successful hand-over leaves the
    // count at 0.
    EXPECT_EQ(view.fills, 1);
    EXPECT_EQ(ended, 1);
}

// --- The version text cannot be fetched.

struct FetchFailure {
    const char* name;
    int versionStatus;
    bool refused = false;  // nothing listens at the download host
    bool endless = false;

    friend void PrintTo(const FetchFailure& c, std::ostream* out) { *out << c.name; }
};

class VersionFetchFailureTest : public VersionCheckTest, public ::testing::WithParamInterface<FetchFailure> {};

TEST_P(VersionFetchFailureTest, ShowsTheFailureAndStillRemovesTheLeftoverScript) {
    // Removing an old script must not depend on the version answer, so the leftover is laid down
    // before a fetch that fails.
    testing::writeFile(dir.path() / "Installer.sh", "left over\n");
    publish([](Publication& p) {
        p.versionStatus = GetParam().versionStatus;
        p.versionEndless = GetParam().endless;
    });
    // The published status is 200 in this case, but no request reaches the server.
    if (GetParam().refused) hosts.downloadHost = "127.0.0.1:" + std::to_string(portWithNoListener());
    runCheck();
    expectUsableWithFullBarsAndStatus(core::statusVersionCheckFailed);
    EXPECT_EQ(successorRequests(), 0);
}

// Endless answers 200 and sends text without stopping; the check has to give up by itself, or
// runCheck would not return.
INSTANTIATE_TEST_SUITE_P(Failures, VersionFetchFailureTest,
                         ::testing::Values(FetchFailure{"NotFound", 404}, FetchFailure{"ServerError", 500},
                                           FetchFailure{"Redirect", 302}, FetchFailure{"Refused", 200, true},
                                           FetchFailure{"Endless", 200, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Closing the window cancels the check.

TEST_F(VersionCheckTest, CancelDuringTheSuccessorDownloadEndsAtOnceAndLeavesNoFile) {
    publishSigned("1.1", patternedBytes(1024 * 1024));
    publish([](Publication& p) { p.successorStalls = true; });
    startCheck();
    // Serves until the successor has been requested and the bar stands above 0, so the cancel does
    // not come before the request.
    mainThread.serveUntil(
        [this] { return successorRequests() > 0 && !view.fileBar.empty() && view.fileBar.back() > 0; });
    const auto start = std::chrono::steady_clock::now();
    owner.cancel();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Nothing in this test serves the main thread after cancel, so the run must be over and its
    // end handler called by the time cancel returns.
    EXPECT_FALSE(owner.running());
    EXPECT_EQ(ended, 1);
    expectNoSuccessorLeft();
    EXPECT_EQ(view.closes, 0);
    EXPECT_TRUE(view.opened.empty());
}

}  // namespace
}  // namespace arvenhold::selfupdate
