#include "platform/DetachedProcess.h"

#ifndef _WIN32

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace arvenhold::platform {
namespace {

// Everything the new process needs, prepared before fork: between fork and
// exec only async-signal-safe calls are allowed.
struct PreparedCommand {
    std::string program;
    std::string directory;
    std::vector<std::string> arguments;
    std::vector<char*> argv;

    explicit PreparedCommand(const LaunchCommand& command)
        : program(command.program.string()),
          directory(command.workingDirectory.string()),
          arguments(command.arguments) {
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
    }
};

[[noreturn]] void reportAndExit(int reportFd) {
    int error = errno;
    (void)!write(reportFd, &error, sizeof error);
    _exit(127);
}

void closeInheritedDescriptors(int keep) {
    if (keep > 3) close_range(3, keep - 1, 0);
    close_range(keep + 1, ~0U, 0);
}

// Runs in the grandchild: enters the directory, gives the program a clean
// start (stdin from /dev/null, default signal handling, no inherited
// descriptors) and executes it. A failure is reported through `reportFd`,
// which exec closes on success.
[[noreturn]] void execInGrandchild(const PreparedCommand& command, int reportFd) {
    if (chdir(command.directory.c_str()) != 0) reportAndExit(reportFd);
    int nullInput = open("/dev/null", O_RDONLY);
    if (nullInput >= 0) {
        dup2(nullInput, STDIN_FILENO);
        if (nullInput != STDIN_FILENO) close(nullInput);
    }
    closeInheritedDescriptors(reportFd);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(command.program.c_str(), command.argv.data());
    reportAndExit(reportFd);
}

// Runs in the first child: leaves the launcher's session and forks the
// program's process, then ends at once so that the launcher can reap it.
[[noreturn]] void forkFromNewSession(const PreparedCommand& command, int reportFd) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) execInGrandchild(command, reportFd);
    if (grandchild < 0) reportAndExit(reportFd);
    _exit(0);
}

bool childEndedCleanly(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when the report pipe closed without a word: exec succeeded.
bool nothingReported(int reportFd) {
    int error = 0;
    ssize_t got;
    do {
        got = read(reportFd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

}  // namespace

bool startDetached(const LaunchCommand& command) {
    PreparedCommand prepared(command);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;

    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        forkFromNewSession(prepared, report[1]);
    }
    close(report[1]);
    bool started = child > 0 && childEndedCleanly(child) && nothingReported(report[0]);
    close(report[0]);
    return started;
}

}  // namespace arvenhold::platform

#endif
