/*
 * Starts programs for the tests and reads their output through a pipe. runProgram() collects
 * everything and then the exit code, while BackgroundProgram leaves the child running, hands out
 * its first line and stops it on destruction.
 */
#include "tests/publish/RunProgram.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace arvenhold::publish::testing {

namespace {

// Starts the program with its standard output (and, when asked, standard
// error) on a pipe; returns the reading end.
pid_t start(const std::vector<std::string>& arguments, bool withErrors, int& output) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        // Without errors on the pipe, the first line of a background program can only come from
        // its standard output.
        if (withErrors) ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        // execv needs a null pointer at the end of the list.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    output = fds[0];
    return pid;
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& arguments) {
    int output = -1;
    const pid_t pid = start(arguments, true, output);
    ProgramResult result;
    char buffer[4096];
    // Reading ends before the wait: a child that fills the pipe would otherwise block and never
    // exit.
    for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) != 0;) {
        if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(output);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program that could not be started gives 127 from the child; one killed by a signal gives
    // -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& arguments) {
    pid_ = start(arguments, false, output_);
}

BackgroundProgram::~BackgroundProgram() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(output_);
}

// Reads byte by byte so that nothing after the line break is consumed.
std::string BackgroundProgram::firstLine() {
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace arvenhold::publish::testing
