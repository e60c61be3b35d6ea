/*
 * Checks which entries of a "path;digest" list a scan reports as outdated against files in a
 * temporary directory. The fixture passes the list to scanEntries with hooks from a recorder,
 * which supplies the stop answer and counts finished entries. The tests cover list order, quick
 * mode, stopping, paths leading outside the directory and unreadable files. GoogleTest builds a
 * new fixture for each test, so the directory, stop flag and step count start afresh.
 */
#include "update/FileScan.h"

#include "tests/common/TempDir.h"
#include "tests/update/WithoutReadOverride.h"
#include "core/Md5.h"

#include <gtest/gtest.h>

namespace arvenhold::update {
namespace {

using testing::TempDir;
using testing::writeFile;

const std::string abcDigest = "900150983CD24FB0D6963F7D28E17F72";

struct ScanRecorder {
    bool stop = false;
    int steps = 0;
    // Both lambdas capture this, so the recorder must outlive the hooks; a later change to stop is
    // seen at the next poll.
    ScanHooks hooks() {
        return {[this] { return stop; }, [this] { ++steps; }};
    }
};

class FileScan : public ::testing::Test {
protected:
    std::vector<core::PatchEntry> scan(const core::TextList& entries, bool quick) {
        return scanEntries(entries, dir.path(), quick, recorder.hooks());
    }
    TempDir dir;
    ScanRecorder recorder;
};

TEST_F(FileScan, CollectsMissingAndDifferingFilesInListOrder) {
    writeFile(dir.path() / "same.txt", "abc");
    writeFile(dir.path() / "other.txt", "abd");
    writeFile(dir.path() / "lower.txt", "abc");
    std::filesystem::create_directories(dir.path() / "dir.txt");
    // The digest text is compared case-sensitively: lower.txt holds abc but is still collected. A
    // directory under a listed name counts as differing, and a repeated path is reported again.
    const auto outdated = scan({"\\missing.txt;" + abcDigest, "\\same.txt;" + abcDigest, "\\other.txt;" + abcDigest,
                                "\\lower.txt;900150983cd24fb0d6963f7d28e17f72", "\\dir.txt;" + abcDigest,
                                "\\missing.txt;X", "", "no separator", ";" + abcDigest},
                               false);
    EXPECT_EQ(outdated, (std::vector<core::PatchEntry>{{"\\missing.txt", abcDigest},
                                                       {"\\other.txt", abcDigest},
                                                       {"\\lower.txt", "900150983cd24fb0d6963f7d28e17f72"},
                                                       {"\\dir.txt", abcDigest},
                                                       {"\\missing.txt", "X"}}))
        << "an entry with an empty path names no file";
    // All nine entries count as a step, including the three that name no usable path and digest.
    EXPECT_EQ(recorder.steps, 9);
}

TEST_F(FileScan, QuickCheckLeavesExistingSettingsFilesAlone) {
    writeFile(dir.path() / "system" / "Option.ini", "mine");
    writeFile(dir.path() / "chatfilter.ini", "mine");
    const core::TextList entries = {"\\system\\Option.ini;" + abcDigest, "\\chatfilter.ini;" + abcDigest,
                                    "\\User.ini;" + abcDigest};
    // User.ini is missing, so even the quick check collects it; the full check adds the two files
    // whose content differs.
    EXPECT_EQ(scan(entries, true), (std::vector<core::PatchEntry>{{"\\User.ini", abcDigest}}));
    EXPECT_EQ(scan(entries, false).size(), 3u);
}

TEST_F(FileScan, StopFlagPassesOverEveryEntryWithoutAStep) {
    recorder.stop = true;
    EXPECT_TRUE(scan({"\\a;" + abcDigest, "\\b;" + abcDigest}, false).empty());
    EXPECT_EQ(recorder.steps, 0);
}

// A stop request that comes while a large file is being digested breaks the
// digest off: that file gets no verdict and no step.
TEST_F(FileScan, StopDuringADigestLeavesTheFileWithoutAVerdict) {
    writeFile(dir.path() / "large.bin", std::string(8 << 20, 'x'));
    int polls = 0;
    // Polls one and two let the scan go on and the third stops it, so a total of three also shows
    // that nothing polls afterwards.
    const ScanHooks hooks{[&] { return ++polls > 2; }, [&] { ++recorder.steps; }};
    EXPECT_TRUE(scanEntries({"\\large.bin;" + abcDigest}, dir.path(), false, hooks).empty());
    EXPECT_EQ(recorder.steps, 0);
    EXPECT_EQ(polls, 3) << "the digest did not poll before its second piece";
}

TEST_F(FileScan, EscapingPathsAreCollectedWithoutBeingRead) {
    // A path outside would match its digest if it were read.
    writeFile(dir.path().parent_path() / (dir.path().filename().string() + "-sibling"), "abc");
    const std::string outside = "\\..\\" + dir.path().filename().string() + "-sibling;" + abcDigest;
    EXPECT_EQ(scan({outside}, false).size(), 1u);
    std::filesystem::remove(dir.path().parent_path() / (dir.path().filename().string() + "-sibling"));
}

TEST_F(FileScan, UnreadableListedFileThrows) {
    writeFile(dir.path() / "locked.txt", "abc");
    std::filesystem::permissions(dir.path() / "locked.txt", std::filesystem::perms::none);
    // Root can read files regardless of permission bits, so this object must stay alive during the
    // scan.
    testing::WithoutReadOverride noOverride;
    if (::geteuid() == 0 && !noOverride.active()) GTEST_SKIP() << "cannot keep root from reading the file";
    EXPECT_THROW(scan({"\\locked.txt;" + abcDigest}, false), std::system_error);
}

}  // namespace
}  // namespace arvenhold::update
