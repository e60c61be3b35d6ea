#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/publish/RunProgram.h"

namespace arvenhold::publish::testing {

// Runs the built arvenhold-publish with the given arguments.
inline ProgramResult runPublish(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ARVENHOLD_PUBLISH_PROGRAM);
    return runProgram(arguments);
}

}  // namespace arvenhold::publish::testing
