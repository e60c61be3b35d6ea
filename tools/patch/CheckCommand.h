#pragma once

#include "tools/patch/CommandLine.h"

namespace arvenhold::patch {

// Exit statuses of the tool.
enum ExitStatus : int {
    exitSuccess = 0,    // the run ended updated or up to date
    exitFailure = 1,    // the general error, or a file that could not be installed
    exitUsage = 2,      // bad usage
    exitCancelled = 3,  // Ctrl-C cancelled the run
};

// One update run of the client directory, printed on the console.
int runCheck(const CheckOptions& options);

}  // namespace arvenhold::patch
