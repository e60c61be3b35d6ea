// The arvenhold-patch tool as a process: usage, digests, a whole update from
// a real nginx on loopback, and Ctrl-C.
#include "tests/update/Bzip2.h"
#include "tests/update/ChildProcess.h"
#include "tests/update/DigestOf.h"
#include "tests/update/Loopback.h"
#include "tests/common/FaultyHost.h"
#include "tests/common/TempDir.h"
#include "platform/DirectoryLock.h"
#include "core/ReservedNames.h"
#include "update/transfer/PartialStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

namespace arvenhold::update {
namespace {

namespace fs = std::filesystem;
using testing::accepts;
using testing::bzip2;
using testing::ChildProcess;
using testing::digestTextOf;
using testing::filesBelow;
using testing::freePort;
using testing::patternBytes;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The program itself comes first in each argument list given to ChildProcess, so the command lines
// below begin with this.
const std::string tool = ARVENHOLD_PATCH_TOOL;

// The files of a client folder, without the lock file every run leaves.
std::set<std::string> clientFiles(const fs::path& client) {
    auto files = filesBelow(client);
    // Erasing by name does nothing when the lock file is absent, so this also serves runs that
    // left none.
    files.erase(std::string(core::directoryLockName));
    return files;
}

// Joins the status texts as the tool prints them, one per line with a newline after the last one
// too, so that a test can compare the whole of stdout and notice an extra or repeated line.
std::string lines(std::initializer_list<const char*> texts) {
    std::string out;
    for (const char* text : texts) out += std::string(text) + "\n";
    return out;
}

TEST(PatchTool, BadUsageExitsWithTwoAndShowsTheUsage) {
    // The cases cover a missing and an unknown command, a required option left out, both kinds of
    // check at once, values outside the accepted ones, an option without its value, and a digest
    // command without files. In the case with two download hosts the first is good and the second
    // is not, which shows that each given host is looked at and not just the first.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"check", "--full", "--dir", "/tmp/x"},
        {"check", "--server", "1", "--dir", "/tmp/x"},
        {"check", "--quick", "--full", "--server", "1", "--dir", "/tmp/x"},
        {"check", "--full", "--server", "5", "--dir", "/tmp/x"},
        {"check", "--full", "--server", "one", "--dir", "/tmp/x"},
        {"check", "--full", "--server", "1"},
        {"check", "--full", "--server", "1", "--dir", "/tmp/x", "--language", "2"},
        {"check", "--full", "--server", "1", "--dir", "/tmp/x", "--download-host", "a/b"},
        {"check", "--full", "--server", "1", "--dir", "/tmp/x", "--custom-list-host", "h:1 x"},
        {"check", "--full", "--server", "1", "--dir", "/tmp/x", "--download-host"},
        {"check", "--full", "--server", "1", "--dir", "/tmp/x", "--download-host", "a", "--download-host", "b c"},
        {"check", "--full", "--server", "1", "--dir", "/tmp/x", "--limit-rate", "5MB"},
        {"check", "--full", "--server", "1", "--dir", "/tmp/x", "--stall-timeout", "0"},
        {"check", "--full", "--server", "1", "--dir", "/tmp/x", "--min-rate", "2G"},
        {"digest"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv{tool};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child(argv);
        EXPECT_EQ(child.wait(), 2) << ::testing::PrintToString(args);
        EXPECT_NE(child.err().find("usage: arvenhold-patch"), std::string::npos);
        // The usage goes to stderr alone; stdout stays empty for callers that read its lines.
        EXPECT_EQ(child.out(), "");
    }
}

TEST(PatchTool, DigestPrintsLikeMd5sum) {
    TempDir dir;
    writeFile(dir.path() / "abc", "abc");
    writeFile(dir.path() / "empty", "");
    const std::string abc = (dir.path() / "abc").string();
    const std::string empty = (dir.path() / "empty").string();

    ChildProcess good({tool, "digest", abc, empty});
    EXPECT_EQ(good.wait(), 0);
    // Digest, two spaces, then the path as it was given, in the order of the arguments. The hex
    // digits are upper case, unlike those of md5sum.
    EXPECT_EQ(good.out(),
              "900150983CD24FB0D6963F7D28E17F72  " + abc + "\nD41D8CD98F00B204E9800998ECF8427E  " + empty + "\n");

    // The missing file comes first on purpose: the tool reports it on stderr, still prints the
    // digest of the file after it, and only then exits with 1.
    ChildProcess bad({tool, "digest", (dir.path() / "missing").string(), abc});
    EXPECT_EQ(bad.wait(), 1);
    EXPECT_EQ(bad.out(), "900150983CD24FB0D6963F7D28E17F72  " + abc + "\n");
    EXPECT_NE(bad.err().find("missing"), std::string::npos);
}

using Files = std::vector<std::pair<std::string, std::string>>;

// A published client tree: the files, the patch list of server 1 and the
// compressed streams as a download host lays them out, plus the custom lists.
// The first two files are critical.
struct PublishedTree {
    // The default tree mixes the cases an update has to get right: a larger binary file, a text
    // with CRLF line ends, a file several folders deep whose size is an exact multiple of 65536,
    // an empty file and a file at the top. Tests that compare stdout rely on this order, since
    // files are updated in list order.
    explicit PublishedTree(const fs::path& root)
        : PublishedTree(root, {
                                  {"system/game.exe", patternBytes(300000, 1)},
                                  {"system/Option.ini", "[Options]\r\nvolume=3\r\n"},
                                  {"data/maps/one/two/world.dat", patternBytes(3 * 65536, 2)},
                                  {"data/empty.txt", ""},
                                  {"readme.txt", "hello"},
                              }) {}
    // Writes each file twice, plain below source for later comparison and compressed below site
    // for the host. It may be called again on the same root to publish new contents over the old
    // ones.
    PublishedTree(const fs::path& root, const Files& files) : source(root / "source"), site(root / "site") {
        std::string list = "ARVENHOLD!\r\n";
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& [path, content] = files[i];
            writeFile(source / path, content);
            writeFile(site / "patchlist_1" / (path + ".zip"), bzip2(content));
            // The list names files with a leading backslash and backslashes between folders, while
            // the site keeps ordinary paths: "system/game.exe" is listed as "\system\game.exe" but
            // stored as "system/game.exe.zip".
            std::string relative = "\\" + path;
            std::replace(relative.begin(), relative.end(), '/', '\\');
            // The section line goes in front of the third file. A tree of one or two files
            // therefore gets no such line, and all its files count as critical.
            if (i == 2) list += "[NORMAL]\r\n";
            list += relative + ";" + digestTextOf(content) + "\r\n";
        }
        writeFile(site / "patchlist_1" / "patchlist.patchl", list);
        // Gives a request for any of the three custom lists an answer instead of a 404.
        for (int i = 1; i <= 3; ++i) writeFile(site / ("custom_patchlist" + std::to_string(i)) / "list.patchl", "x");
        // Replaces the folder's mode with 0755. An nginx started by root reads files from worker
        // processes under another user, who must be able to enter this folder to reach the site.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    fs::path source;
    fs::path site;
};

// nginx in the foreground on 127.0.0.1 with everything of its own below a
// temporary prefix.
class Nginx {
public:
    static constexpr const char* binary = "/usr/sbin/nginx";

    // The port has to be known before nginx starts, because it is written into the configuration.
    // The script prints that configuration to stdout, from where it is saved below the prefix, and
    // nginx is then started with prefix, configuration and error log all inside the temporary
    // folder.
    Nginx(const fs::path& site) : port_(freePort()) {
        const fs::path prefix = prefix_.path();
        ChildProcess generator({"/bin/bash", ARVENHOLD_NGINX_CONF, prefix.string(), "--site", site.string(), "--port",
                                std::to_string(port_)});
        // ASSERT macros return from the function and cannot be used in a constructor, so the
        // failure is only recorded here and construction goes on.
        if (generator.wait() != 0) ADD_FAILURE() << "nginx-conf.sh: " << generator.err();
        writeFile(prefix / "nginx.conf", generator.out());
        process_ = std::make_unique<ChildProcess>(std::vector<std::string>{binary, "-p", prefix.string(), "-c",
                                                                           (prefix / "nginx.conf").string(), "-e",
                                                                           (prefix / "error.log").string()});
        // Waits up to 5 seconds, 500 times 10 ms, until the port answers. Running out of time is
        // not reported here; tests call running() afterwards and show log() when it is false.
        for (int i = 0; i < 500 && !accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Nginx() {
        // Waiting after the signal makes sure nginx has ended before the members are destroyed,
        // among them the folder that holds its log and configuration.
        process_->signal(SIGTERM);
        process_->wait();
    }
    bool running() const { return accepts(port_); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string log() const { return readFile(prefix_.path() / "error.log"); }

private:
    // Declared before process_ and so destroyed after it: the folder outlives the process that
    // works in it.
    TempDir prefix_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

TEST(PatchTool, FullCheckFromNginxRebuildsThePublishedTreeByteForByte) {
    if (!fs::exists(Nginx::binary)) GTEST_SKIP() << "nginx is not installed";
    TempDir root;
    PublishedTree published(root.path());
    Nginx nginx(published.site);
    ASSERT_TRUE(nginx.running()) << nginx.log();
    const fs::path client = root.path() / "client";
    fs::create_directories(client);
    const std::vector<std::string> check = {
        tool,        "check",         "--full",          "--server",   "1",
        "--dir",     client.string(), "--download-host", nginx.host(), "--custom-list-host",
        nginx.host()};
    // Both folders point below the test's own root, so the run neither reads nor changes the
    // settings and dates of the user who runs the tests.
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (root.path() / "config").string(),
                                          "XDG_STATE_HOME=" + (root.path() / "state").string()};
    // Dates an earlier version kept in the settings folder move to the state folder.
    const fs::path oldSettings = root.path() / "config" / "arvenhold" / "patch.ini";
    // The old file holds a date for server 2, while the run below updates server 1. The two dates
    // can then be told apart in the new file: one was moved, the other written.
    fs::create_directories(oldSettings.parent_path());
    std::ofstream(oldSettings) << "[Settings]\nlastUpdate2=01.02.2025 10:11:12\n";

    ChildProcess first(check, env);
    ASSERT_EQ(first.wait(), 0) << first.out() << first.err();

    // Comparing the sets of names first catches files too many, such as a stream left behind,
    // which the loop over the published files would not see.
    EXPECT_EQ(clientFiles(client), filesBelow(published.source));
    for (const auto& file : filesBelow(published.source))
        EXPECT_EQ(readFile(client / file), readFile(published.source / file)) << file;
    // Files appear in list order with two lines each. The last file's text shows once more because
    // the closing status repeats the text before the result line.
    EXPECT_EQ(first.out(),
              lines({"Scan of files, please wait", "Download : game.exe", "Updating : game.exe",
                     "Download : Option.ini", "Updating : Option.ini", "Download : world.dat", "Updating : world.dat",
                     "Download : empty.txt", "Updating : empty.txt", "Download : readme.txt", "Updating : readme.txt",
                     "Updating : readme.txt", "All files were successfully updated!"}));
    const std::string state = readFile(root.path() / "state" / "arvenhold" / "patch.ini");
    EXPECT_NE(state.find("lastUpdate1="), std::string::npos) << state;
    EXPECT_NE(state.find("lastUpdate2=01.02.2025 10:11:12"), std::string::npos) << state;
    // The old file is gone after the move, so its dates cannot be taken over a second time.
    EXPECT_FALSE(fs::exists(oldSettings));

    // With the tree complete, the same command downloads nothing. The scan text shows twice for
    // the same reason as above: it is the last text when the closing status repeats it.
    ChildProcess second(check, env);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(second.out(),
              lines({"Scan of files, please wait", "Scan of files, please wait", "Your patch is up to date."}));
}

// Where a download host serves a file of the published site: the patch list
// folder's files below "/patchlist_1//", the custom lists as they lie.
std::string requestPathOf(const std::string& siteFile) {
    // The double slash arises because the base URL ends in a slash and the listed path begins with
    // a backslash, which is requested as a slash. "patchlist_1/readme.txt.zip" becomes
    // "/patchlist_1//readme.txt.zip", and "custom_patchlist1/list.patchl" becomes
    // "/custom_patchlist1/list.patchl".
    const std::string folder = "patchlist_1/";
    if (siteFile.rfind(folder, 0) == 0) return "/patchlist_1//" + siteFile.substr(folder.size());
    return "/" + siteFile;
}

// A whole run over two misbehaving hosts ends with the published tree byte
// for byte: connections cut, a stall, 503 answers until the first host is
// left, a mirror that ignores ranges. Retries show nothing new on the status
// line, and a host once left is not asked again.
TEST(PatchTool, FullCheckThroughFaultyHostsEndsByteIdentical) {
    TempDir root;
    PublishedTree published(root.path());
    testing::FaultyHost primary;
    testing::FaultyHost mirror;
    mirror.ignoreRanges();
    for (const auto& file : filesBelow(published.site)) {
        primary.serve(requestPathOf(file), readFile(published.site / file));
        mirror.serve(requestPathOf(file), readFile(published.site / file));
    }
    const std::string game = "/patchlist_1//system/game.exe.zip";
    // Queued answers are used up one per request before the normal one. The first request for this
    // file is cut after 30,000 bytes, the next goes quiet after 1,000, and the one after that can
    // finish on the same host.
    primary.queue(game, testing::cutAfter(30'000));
    primary.queue(game, testing::stallAfter(1000));
    const std::string world = "/patchlist_1//data/maps/one/two/world.dat.zip";
    primary.queue(world, testing::cutAfter(5000));
    // Together with the cut above, these answers are enough to make the tool leave the first host
    // while it works on this file. The readme is later in the list, so it must come from the
    // mirror.
    for (int i = 0; i < 5; ++i) primary.queue(world, testing::answer(503));
    const std::string readme = "/patchlist_1//readme.txt.zip";
    // The cut after 10 bytes makes the tool ask for the rest, and the mirror, which ignores
    // ranges, answers with the whole stream. Appending that answer to the 10 bytes held would
    // spoil the file.
    mirror.queue(readme, testing::cutAfter(10));
    const fs::path client = root.path() / "client";

    ChildProcess run(
        {tool, "check", "--full", "--server", "1", "--dir", client.string(), "--download-host", primary.host(),
         "--download-host", mirror.host(), "--custom-list-host", primary.host(), "--stall-timeout", "1"},
        {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});

    ASSERT_EQ(run.wait(), 0) << run.err();
    EXPECT_EQ(clientFiles(client), filesBelow(published.source));
    for (const auto& file : filesBelow(published.source))
        EXPECT_TRUE(readFile(client / file) == readFile(published.source / file)) << file;
    // The same lines as in a run without faults: cuts, stalls and the change of host leave no
    // trace on stdout.
    EXPECT_EQ(run.out(),
              lines({"Scan of files, please wait", "Download : game.exe", "Updating : game.exe",
                     "Download : Option.ini", "Updating : Option.ini", "Download : world.dat", "Updating : world.dat",
                     "Download : empty.txt", "Updating : empty.txt", "Download : readme.txt", "Updating : readme.txt",
                     "Updating : readme.txt", "All files were successfully updated!"}));
    for (const auto& request : primary.requests()) EXPECT_NE(request.path, readme);
    std::vector<std::string> readmeRanges;
    for (const auto& request : mirror.requests())
        if (request.path == readme) readmeRanges.push_back(request.range);
    // The first request asks for everything and the second for what follows the 10 bytes that
    // arrived. There is no third, so the full answer to the range request was made use of.
    EXPECT_EQ(readmeRanges, (std::vector<std::string>{"", "bytes=10-"}));
}

// Ctrl-Z stops the tool mid-transfer for longer than its stall time-out;
// after SIGCONT the file still arrives whole (continued, or resumed by range).
TEST(PatchTool, StopAndContinueKeepTheTransfer) {
    testing::FaultyHost server;
    TempDir root;
    const fs::path client = root.path() / "client";
    const std::string big = patternBytes(6 << 20, 6);
    const std::string stream = bzip2(big);
    const std::string path = "/patchlist_1//big.bin.zip";
    // The only file stands before the section line and is therefore critical.
    server.serve("/patchlist_1//patchlist.patchl", "ARVENHOLD!\r\n\\big.bin;" + digestTextOf(big) + "\r\n[NORMAL]\r\n");
    for (int i = 1; i <= 3; ++i) server.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "x");
    server.serve(path, stream);

    // The rate limit stretches the transfer so that the stop falls into the middle of it, and the
    // stall time-out of 1 second is shorter than the stop.
    ChildProcess child(
        {tool, "check", "--full", "--server", "1", "--dir", client.string(), "--download-host", server.host(),
         "--custom-list-host", server.host(), "--limit-rate", "1M", "--stall-timeout", "1"},
        {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});
    auto requested = [&] {
        for (const auto& request : server.requests())
            if (request.path == path) return true;
        return false;
    };
    // Waits up to 10 seconds for the request itself, then a little longer so that some of the
    // stream has arrived before the stop.
    for (int i = 0; i < 1000 && !requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.signal(SIGTSTP);
    // 1.5 seconds pass while the tool cannot read, half a second more than its time-out. On waking
    // it may find the time-out exceeded although the server was not at fault, and that must not
    // fail the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    child.signal(SIGCONT);

    EXPECT_EQ(child.wait(), 0) << child.err();
    EXPECT_TRUE(readFile(client / "big.bin") == big);
}

TEST(PatchTool, FailedFileExitsWithOne) {
    testing::FaultyHost server{testing::plainServer()};
    TempDir root;
    // The list names a.txt, but no stream is served for it. The list itself is fetched without
    // trouble, so the failure belongs to the file alone.
    server.serve("/patchlist_1//patchlist.patchl", "ARVENHOLD!\r\n\\a.txt;" + digestTextOf("a") + "\r\n[NORMAL]\r\n");
    for (int i = 1; i <= 3; ++i) server.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "x");
    ChildProcess child({tool, "check", "--quick", "--server", "1", "--dir", (root.path() / "client").string(),
                        "--download-host", server.host(), "--custom-list-host", server.host(), "--language", "1"},
                       {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.out(), lines({"Scan of files, please wait", "Download : a.txt", "Error, please try late again"}));
    // stdout keeps the window's texts; stderr holds the one line that says why.
    EXPECT_TRUE(std::regex_match(child.err(), std::regex("arvenhold-patch: [^\n]* failed; [^\n]*a[.]txt[^\n]*\n")))
        << child.err();
}

// A --trust-root file that holds no public key is named with what is wrong
// with it, before anything is fetched.
TEST(PatchTool, AnUnusableTrustRootNamesItsFile) {
    TempDir root;
    // The last case has the first line of a secret key file. It is refused with the same words as
    // any other text, and the message says which kind of key was expected.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "it is empty"},
        {"not a key\n", "does not begin with a public key"},
        {"arvenhold root secret key\n" + std::string(128, 'a') + "\n", "does not begin with a public key"},
    };
    for (const auto& [content, reason] : cases) {
        SCOPED_TRACE(reason);
        const fs::path file = root.path() / "root.key.pub";
        writeFile(file, content);
        // The run must stop at the key file. Were it to go on, the scan text would appear on
        // stdout, which is checked to be empty.
        ChildProcess child({tool, "check", "--full", "--server", "1", "--dir", (root.path() / "client").string(),
                            "--download-host", "127.0.0.1:1", "--trust-root", file.string()},
                           {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});
        EXPECT_EQ(child.wait(), 1);
        EXPECT_EQ(child.out(), "");
        const std::string err = child.err();
        EXPECT_EQ(err.rfind("arvenhold-patch: ", 0), 0u) << err;
        EXPECT_NE(err.find("root key file " + file.string()), std::string::npos) << err;
        EXPECT_NE(err.find(reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// A patch list that could not be fetched checked nothing: the run ends with
// the list error and the tool fails.
TEST(PatchTool, UnavailablePatchListExitsWithOne) {
    testing::FaultyHost server{testing::plainServer()};
    TempDir root;
    for (int status : {404, 500, 302}) {
        SCOPED_TRACE(status);
        // The server is shared by the three rounds, so each one sets the status anew. For 302 a
        // redirect is set up as well; the expected message still names status 302, which means the
        // tool reports the redirect instead of following it.
        server.fail("/patchlist_1//patchlist.patchl", status);
        if (status == 302) server.redirect("/patchlist_1//patchlist.patchl");
        ChildProcess child({tool, "check", "--full", "--server", "1", "--dir", (root.path() / "client").string(),
                            "--download-host", server.host(), "--custom-list-host", server.host(), "--language", "1"},
                           {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});
        EXPECT_EQ(child.wait(), 1);
        // The error shows as soon as the list fails, then the scan text, and the error again as
        // the result of the run.
        EXPECT_EQ(child.out(), lines({"An error occurred, try again later.", "Scan of files, please wait",
                                      "An error occurred, try again later."}));
        // One line on stderr names the list, its URL and the status, though
        // the list error's text shows twice.
        const std::string cause = "arvenhold-patch: list fetch failed; url http://" + server.host() +
                                  "/patchlist_1//patchlist.patchl; HTTP status " + std::to_string(status);
        const std::string err = child.err();
        // Only the beginning of the line is fixed; what follows the status is left open. The count
        // of newlines below then makes sure the cause is reported once.
        EXPECT_EQ(err.substr(0, cause.size()), cause) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(PatchTool, SecondUpdaterOfTheSameFolderSaysSoAndExitsWithOne) {
    testing::FaultyHost server{testing::plainServer()};
    TempDir root;
    const fs::path client = root.path() / "client";
    fs::create_directories(client);
    // Taken in the test's process before the tool starts and held until the test ends, so the
    // child finds the folder locked for its whole life.
    platform::DirectoryLock held(client / core::directoryLockName);
    ChildProcess child({tool, "check", "--full", "--server", "1", "--dir", client.string(), "--download-host",
                        server.host(), "--custom-list-host", server.host(), "--language", "1"},
                       {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.out(), lines({"Another update of this folder is under way."}));
    // The lock comes before any network traffic: a second updater must not even ask for the list.
    EXPECT_TRUE(server.requests().empty());
}

// A client folder where the lock file cannot be made (read-only; here a
// folder stands in its place, which stops root as well): the error line
// names the lock and the system's reason.
TEST(PatchTool, AFolderThatCannotBeLockedSaysWhy) {
    testing::FaultyHost server{testing::plainServer()};
    TempDir root;
    const fs::path client = root.path() / "client";
    // Creates the client folder and, in it, a folder with the lock file's name. Opening that name
    // for writing then fails whatever rights the user has.
    fs::create_directories(client / core::directoryLockName);
    ChildProcess child({tool, "check", "--full", "--server", "1", "--dir", client.string(), "--download-host",
                        server.host(), "--custom-list-host", server.host(), "--language", "1"},
                       {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.out(), lines({"Error, please try late again"}));
    EXPECT_NE(child.err().find("cannot lock the client folder for the update: its lock file " +
                               (client / core::directoryLockName).string() + " cannot be made"),
              std::string::npos)
        << child.err();
    // The system's own text for the error, carried through to the user.
    EXPECT_NE(child.err().find("Is a directory"), std::string::npos) << child.err();
    EXPECT_TRUE(server.requests().empty());
}

TEST(PatchTool, InterruptCancelsTheRunAndExitsWithThree) {
    testing::FaultyHost server{testing::plainServer()};
    TempDir root;
    const fs::path client = root.path() / "client";
    const std::string big = patternBytes(4 << 20, 4);
    const std::string stream = bzip2(big);
    server.serve("/patchlist_1//patchlist.patchl", "ARVENHOLD!\r\n\\big.bin;" + digestTextOf(big) + "\r\n[NORMAL]\r\n");
    for (int i = 1; i <= 3; ++i) server.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "x");
    // A third of the stream is sent and then nothing more, so the transfer is certain to be
    // unfinished when the signal comes.
    server.stallAfter("/patchlist_1//big.bin.zip", stream, stream.size() / 3);

    ChildProcess child({tool, "check", "--full", "--server", "1", "--dir", client.string(), "--download-host",
                        server.host(), "--custom-list-host", server.host()},
                       {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});
    // Waits up to 10 seconds for the stream to be requested. A signal sent earlier could end the
    // run in the scan, with other lines on stdout.
    for (int i = 0; i < 1000 && server.timesRequested("/patchlist_1//big.bin.zip") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    child.signal(SIGINT);

    EXPECT_EQ(child.wait(), 3) << child.err();
    // The only file was under way, so the loop ends without reaching its
    // cancel check; the closing status shows the last text, then code 6.
    EXPECT_EQ(child.out(), lines({"Scan of files, please wait", "Download : big.bin", "Download : big.bin",
                                  "You canceled Updates."}));
    // Cancelling leaves neither a part of the file nor a kept stream or record; only the lock
    // file, which clientFiles leaves out, may remain.
    EXPECT_TRUE(clientFiles(client).empty());
}

// The request paths of the published site's files, each served by `host`.
void serveSite(testing::FaultyHost& host, const fs::path& site) {
    for (const auto& file : filesBelow(site)) host.serve(requestPathOf(file), readFile(site / file));
}

// Keeps the order of the host's request log, so index 1 of the result is the second request for
// that path.
std::vector<testing::FaultyHost::Request> requestsOf(const testing::FaultyHost& host, const std::string& path) {
    std::vector<testing::FaultyHost::Request> found;
    for (const auto& request : host.requests())
        if (request.path == path) found.push_back(request);
    return found;
}

void expectSameTree(const fs::path& client, const fs::path& source) {
    EXPECT_EQ(clientFiles(client), filesBelow(source));
    // Compares with EXPECT_TRUE so that a difference prints the file's name and not megabytes of
    // content.
    for (const auto& file : filesBelow(source)) EXPECT_TRUE(readFile(client / file) == readFile(source / file)) << file;
}

// A generated client of many small files and three large ones served by
// nginx through a proxy that cuts every stream's connection after a random
// 1-8 MiB, stalls one answer in twenty and answers 503 now and then, and
// changes one stream's ETag between two of its requests; that host is left
// after a file fails there five times, and a mirror proxy that ignores
// ranges brings the rest.
TEST(PatchTool, GeneratedClientThroughRandomFaultsEndsByteIdentical) {
    if (!fs::exists(Nginx::binary)) GTEST_SKIP() << "nginx is not installed";
    TempDir root;
    // Random bytes do not compress, so each of these streams is larger than 9 MiB. As a connection
    // is cut after 8 MiB at the latest, such a stream cannot arrive from the first host in one
    // answer.
    Files files = {{"data/big/first.pak", testing::randomBytes(9 << 20, 1)}};
    // Sizes run from 1,000 to 230,651 bytes in uneven steps, with a different seed for each file.
    for (int i = 0; i < 30; ++i)
        files.push_back({"data/small/f" + std::to_string(i) + ".dat", patternBytes(1000 + i * 7919, i)});
    files.push_back({"data/big/second.pak", testing::randomBytes(9 << 20, 2)});
    // Its place in the list matters: the first host is left at this file, so the two large files
    // before it meet that host's faults, while the third and the late ones after it come from the
    // mirror.
    files.push_back({"data/small/left.dat", patternBytes(20000, 99)});
    files.push_back({"data/big/third.pak", testing::randomBytes(9 << 20, 3)});
    for (int i = 30; i < 40; ++i) files.push_back({"data/late/f" + std::to_string(i) + ".dat", patternBytes(900, i)});
    PublishedTree published(root.path(), files);
    Nginx nginx(published.site);
    ASSERT_TRUE(nginx.running()) << nginx.log();
    testing::FaultyHost primary;
    testing::FaultyHost mirror;
    primary.forwardTo(nginx.host());
    mirror.forwardTo(nginx.host());
    primary.misbehave({});
    mirror.ignoreRanges();
    const std::string second = "/patchlist_1//data/big/second.pak.zip";
    // The bytes stay the same and only the ETag changes after the first request. The tool then
    // holds part of a stream under a validator that the host no longer gives.
    primary.changeAfter(second, 1, readFile(published.site / "patchlist_1/data/big/second.pak.zip"), "\"2\"");
    const std::string left = "/patchlist_1//data/small/left.dat.zip";
    for (int i = 0; i < 5; ++i) primary.queue(left, testing::answer(503));
    const std::string third = "/patchlist_1//data/big/third.pak.zip";
    // The mirror ignores ranges, so after this cut at 3 MiB the third stream has to be sent again
    // from its start.
    mirror.queue(third, testing::cutAfter(3 << 20));
    const fs::path client = root.path() / "client";

    ChildProcess run(
        {tool, "check", "--full", "--server", "1", "--dir", client.string(), "--download-host", primary.host(),
         "--download-host", mirror.host(), "--custom-list-host", primary.host(), "--stall-timeout", "1"},
        {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});

    ASSERT_EQ(run.wait(), 0) << run.err();
    expectSameTree(client, published.source);
    // The faults were met: resumed ranges, the stream that changed started
    // over, the mirror took over and restarted the cut stream from the start.
    std::size_t resumed = 0;
    for (const auto& request : primary.requests()) resumed += request.range.empty() ? 0 : 1;
    // The first and the second large file each need at least one more request after a cut, and
    // each such request should ask for a range.
    EXPECT_GE(resumed, 2u);
    const auto secondRequests = requestsOf(primary, second);
    ASSERT_GE(secondRequests.size(), 2u);
    // Resumed under nginx's ETag, which the proxy had changed meanwhile.
    EXPECT_FALSE(secondRequests[1].range.empty());
    // The tool has to send the ETag under which it received its bytes. Sending the new one would
    // join the parts of two versions.
    EXPECT_NE(secondRequests[1].ifRange, "\"2\"");
    // The first host was left at the file before this one.
    EXPECT_TRUE(requestsOf(primary, third).empty());
    EXPECT_EQ(requestsOf(mirror, third).size(), 2u);
    // The 3 MiB before the cut and then the whole stream add up to more than the stream's size,
    // which shows that the second answer did start over.
    EXPECT_GT(mirror.bodyBytesSent(), fs::file_size(published.site / "patchlist_1/data/big/third.pak.zip"));
}

// A run killed with SIGKILL leaves the stream it was fetching with a record
// of its durable bytes. The next run continues it from there when the list
// still wants the file with the same digest, and drops it otherwise.
TEST(PatchTool, KilledRunIsContinuedFromItsDurableBytes) {
    struct Case {
        const char* name;
        bool republished;
    };
    for (const Case c : {Case{"same digest", false}, Case{"digest changed", true}}) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::string big = testing::randomBytes(9 << 20, 4);
        const std::string newer = patternBytes(100000, 5);
        PublishedTree published(root.path(), {{"big.bin", big}, {"small.txt", "small"}});
        testing::FaultyHost host;
        serveSite(host, published.site);
        const fs::path client = root.path() / "client";
        const fs::path stream = partialStreamPath(client, "\\big.bin");
        const fs::path record = stream.string() + std::string(core::partialRecordSuffix);
        // Starts the tool with the same folders and host each time, so that the second run finds
        // what the first one left; only the extra options differ.
        auto check = [&](const std::vector<std::string>& more) {
            std::vector<std::string> argv{
                tool,       "check",         "--full",          "--server",  "1",
                "--dir",    client.string(), "--download-host", host.host(), "--custom-list-host",
                host.host()};
            argv.insert(argv.end(), more.begin(), more.end());
            return std::make_unique<ChildProcess>(
                argv, std::vector<std::string>{"XDG_CONFIG_HOME=" + (root.path() / "config").string()});
        };
        // A record that does not exist yet, or does not parse while the tool is at work on it,
        // counts as 0 and is simply read again in the next round.
        auto durable = [&] {
            const auto kept = fs::exists(record) ? parseRecord(readFile(record)) : std::nullopt;
            return kept ? kept->bytes : 0;
        };

        // The limit leaves time to notice the 4 MiB mark and kill the tool while more than half of
        // the stream is still to come.
        auto killed = check({"--limit-rate", "4M"});
        for (int i = 0; i < 3000 && durable() < (4 << 20); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        killed->signal(SIGKILL);
        // ChildProcess gives a death by signal as the shell does, 128 plus the signal's number,
        // which makes 137 here.
        EXPECT_EQ(killed->wait(), 128 + SIGKILL);
        // Read again now that the process is dead: the record may have moved on between the last
        // look and the signal, and this is the count the next run starts from.
        const auto kept = parseRecord(readFile(record));
        ASSERT_TRUE(kept);
        EXPECT_GE(kept->bytes, 4 << 20);
        EXPECT_EQ(kept->validator, "\"1\"");
        // The record keeps the URL with the listed backslash, while the host sees the same request
        // with a slash.
        EXPECT_EQ(kept->url, "http://" + host.host() + "/patchlist_1/\\big.bin.zip");
        // Bytes are written first and recorded later, so the file may hold more than its record
        // says but not less.
        EXPECT_GE(fs::file_size(stream), static_cast<std::uintmax_t>(kept->bytes));
        // The same host serves both runs, so its counters are noted here and the second run is
        // judged by the difference.
        const std::size_t sentBefore = host.bodyBytesSent();
        const std::size_t requestsBefore = requestsOf(host, "/patchlist_1//big.bin.zip").size();
        if (c.republished) {
            // Publishes over the same root: the list gets the new digest and the host the new
            // stream, while the kept stream still belongs to the old one.
            PublishedTree again(root.path(), {{"big.bin", newer}, {"small.txt", "small"}});
            serveSite(host, again.site);
        }

        auto next = check({});
        ASSERT_EQ(next->wait(), 0) << next->err();

        const auto requests = requestsOf(host, "/patchlist_1//big.bin.zip");
        // One request suffices in both cases: the kept bytes are either continued or dropped
        // before anything is asked for, not tried first and then given up.
        ASSERT_EQ(requests.size(), requestsBefore + 1);
        const std::size_t streamSize = readFile(published.site / "patchlist_1/big.bin.zip").size();
        if (c.republished) {
            EXPECT_EQ(requests.back().range, "");
            EXPECT_TRUE(readFile(client / "big.bin") == newer);
        } else {
            EXPECT_EQ(requests.back().range, "bytes=" + std::to_string(kept->bytes) + "-");
            EXPECT_EQ(requests.back().ifRange, "\"1\"");
            EXPECT_TRUE(readFile(client / "big.bin") == big);
            // The streams of the small files and the lists are a few hundred bytes.
            EXPECT_LT(host.bodyBytesSent() - sentBefore, streamSize - kept->bytes + 4096);
        }
        // Whether continued or dropped, the kept stream and its record are gone after a successful
        // run.
        EXPECT_EQ(clientFiles(client), (std::set<std::string>{"big.bin", "small.txt"}));
    }
}

// A stream whose content does not match its listed digest is fetched once
// more from byte 0, without a new status; a second mismatch fails the file.
TEST(PatchTool, MismatchedStreamIsFetchedOnceMoreFromTheStart) {
    struct Case {
        const char* name;
        bool rightTheSecondTime;
    };
    for (const Case c : {Case{"right the second time", true}, Case{"wrong twice", false}}) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::string content = patternBytes(200000, 7);
        PublishedTree published(root.path(), {{"game.exe", content}, {"x.txt", "x"}});
        testing::FaultyHost host;
        serveSite(host, published.site);
        const std::string path = "/patchlist_1//game.exe.zip";
        // A well-formed stream of the same unpacked size but with other content: unpacking it
        // succeeds, and only the digest gives it away.
        host.serve(path, bzip2(patternBytes(200000, 8)));
        // From the second request on the right stream is served. Without this the wrong one is
        // sent both times and the file has to fail.
        if (c.rightTheSecondTime) host.changeAfter(path, 1, bzip2(content), "\"1\"");
        const fs::path client = root.path() / "client";

        ChildProcess run({tool, "check", "--full", "--server", "1", "--dir", client.string(), "--download-host",
                          host.host(), "--custom-list-host", host.host()},
                         {"XDG_CONFIG_HOME=" + (root.path() / "config").string()});

        EXPECT_EQ(run.wait(), c.rightTheSecondTime ? 0 : 1);
        const auto requests = requestsOf(host, path);
        ASSERT_EQ(requests.size(), 2u);
        // None of the bytes from the first answer can be relied on, so the second request must not
        // ask for a range.
        EXPECT_EQ(requests[1].range, "");
        const std::string out = run.out();
        // First and last place found are the same, so the status was not printed a second time for
        // the repeated fetch.
        EXPECT_EQ(out.find("Download : game.exe"), out.rfind("Download : game.exe")) << out;
        if (c.rightTheSecondTime)
            EXPECT_TRUE(readFile(client / "game.exe") == content);
        else
            EXPECT_FALSE(fs::exists(client / "game.exe"));
        EXPECT_EQ(clientFiles(client).count("x.txt"), 1u);
        // The failed file does not stop the run: x.txt, listed after it, still arrives. The count
        // of 1 also shows that nothing of the mismatched stream stays in the folder.
        EXPECT_EQ(clientFiles(client).size(), c.rightTheSecondTime ? 2u : 1u);
    }
}

}  // namespace
}  // namespace arvenhold::update
