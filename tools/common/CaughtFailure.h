#pragma once

#include "platform/Log.h"

#include <string>

namespace arvenhold::tools {

// Inside a catch block: logs the exception being handled as the failure of
// `what` with its system error or HTTP status, and the file concerned:
// `file` when given, else the path a filesystem error names. Returns what was
// logged, so that the caller can tell the user the same. Any thread; never
// throws.
platform::Failure logCaughtFailure(std::string what, std::string file = {});

}  // namespace arvenhold::tools
