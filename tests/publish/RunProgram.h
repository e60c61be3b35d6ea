#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace arvenhold::publish::testing {

struct ProgramResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error, interleaved
};

// Runs a program (no shell) and waits for it.
ProgramResult runProgram(const std::vector<std::string>& arguments);

// A program left running in the background; killed and reaped on destruction.
class BackgroundProgram {
public:
    explicit BackgroundProgram(const std::vector<std::string>& arguments);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // The first line the program prints on standard output (waits for it).
    std::string firstLine();

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

}  // namespace arvenhold::publish::testing
