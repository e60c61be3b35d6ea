#include "platform/DirectoryLock.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace arvenhold::platform {
namespace {

// One holder at a time; the lock is free again once its holder goes.
TEST(DirectoryLock, OneHolderAtATime) {
    testing::TempDir dir;
    const auto file = dir.path() / ".lock";
    {
        DirectoryLock first(file);
        EXPECT_THROW(DirectoryLock second(file), DirectoryBusy);
    }
    EXPECT_NO_THROW(DirectoryLock afterRelease(file));
}

// The identity is drawn once per lock file and read back by every later
// holder, also where an earlier version left the file empty.
TEST(DirectoryLock, EachLockFileKeepsItsOwnIdentity) {
    testing::TempDir dir;
    std::string first;
    {
        DirectoryLock lock(dir.path() / ".lock");
        first = lock.identity();
    }
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_EQ(DirectoryLock(dir.path() / ".lock").identity(), first);
    EXPECT_NE(DirectoryLock(dir.path() / ".other-lock").identity(), first);
    testing::writeFile(dir.path() / ".empty-lock", "");
    const std::string drawn = DirectoryLock(dir.path() / ".empty-lock").identity();
    EXPECT_EQ(drawn.size(), 16u);
    EXPECT_EQ(testing::readFile(dir.path() / ".empty-lock"), drawn);
}

#ifndef _WIN32
// A holder in another process that is killed leaves the lock free, whatever
// it had no chance to clean up.
TEST(DirectoryLock, FreedWhenTheHolderIsKilled) {
    testing::TempDir dir;
    const auto file = dir.path() / ".lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        try {
            DirectoryLock held(file);
            if (::write(ready[1], "x", 1) != 1) ::_exit(1);
            ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    EXPECT_THROW(DirectoryLock whileHeld(file), DirectoryBusy);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_NO_THROW(DirectoryLock afterKill(file));
    ::close(ready[0]);
    ::close(ready[1]);
}
#endif

TEST(DirectoryLock, LockFileThatIsALinkIsNotFollowed) {
    testing::TempDir dir;
    testing::writeFile(dir.path() / "elsewhere", "x");
    if (!testing::makeSymlink(dir.path() / "elsewhere", dir.path() / ".lock"))
        GTEST_SKIP() << "this system makes no links here";
    EXPECT_THROW(DirectoryLock link(dir.path() / ".lock"), std::system_error);
}

}  // namespace
}  // namespace arvenhold::platform
