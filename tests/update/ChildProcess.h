#pragma once

#include "tests/common/TempDir.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace arvenhold::testing {

// A program run as a child process with its output captured in files.
class ChildProcess {
public:
    // `environment` entries ("NAME=value") are added to the test's own.
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
        : arguments_(arguments), environment_(environment) {
        for (char** e = environ; *e; ++e) environment_.emplace_back(*e);
        // Everything the child needs is prepared before the fork: a child of
        // a process with threads may only make system calls.
        for (auto& a : arguments_) argv_.push_back(a.data());
        for (auto& e : environment_) envp_.push_back(e.data());
        argv_.push_back(nullptr);
        envp_.push_back(nullptr);
        outPath_ = (output_.path() / "stdout").string();
        errPath_ = (output_.path() / "stderr").string();
        pid_ = ::fork();
        if (pid_ == 0) runChild();
    }
    ~ChildProcess() {
        if (!waited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) { ::kill(pid_, number); }

    // The exit status, or 128 + the signal that ended it.
    int wait() {
        if (!waited_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            waited_ = true;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exitStatus_;
    }
    std::string out() const { return readFile(output_.path() / "stdout"); }
    std::string err() const { return readFile(output_.path() / "stderr"); }

private:
    [[noreturn]] void runChild() {
        int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv_[0], argv_.data(), envp_.data());
        ::_exit(127);
    }

    std::vector<std::string> arguments_;
    std::vector<std::string> environment_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
    std::string outPath_;
    std::string errPath_;
    TempDir output_;
    pid_t pid_ = -1;
    bool waited_ = false;
    int exitStatus_ = -1;
};

}  // namespace arvenhold::testing
