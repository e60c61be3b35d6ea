#include "platform/DirectoryLock.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace arvenhold::platform {
namespace {

// One holder at a time, in this process or another; a holder that is killed
// leaves the lock free, whatever it had no chance to clean up.
TEST(DirectoryLock, OneHolderAtATimeAndFreedWhenTheHolderIsKilled) {
    testing::TempDir dir;
    const auto file = dir.path() / ".lock";
    {
        DirectoryLock first(file);
        EXPECT_THROW(DirectoryLock second(file), DirectoryBusy);
    }
    EXPECT_NO_THROW(DirectoryLock afterRelease(file));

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

TEST(DirectoryLock, LockFileThatIsALinkIsNotFollowed) {
    testing::TempDir dir;
    testing::writeFile(dir.path() / "elsewhere", "x");
    std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / ".lock");
    EXPECT_THROW(DirectoryLock link(dir.path() / ".lock"), std::system_error);
}

}  // namespace
}  // namespace arvenhold::platform
