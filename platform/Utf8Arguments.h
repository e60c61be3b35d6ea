#pragma once

#include <string>
#include <vector>

namespace arvenhold::platform {

// The program's command line arguments as UTF-8. On Windows `argv` holds
// them in the system's code page, which cannot carry every name (a Cyrillic
// folder on a Western system): they are taken from the wide command line
// instead. Call from main(); throws std::runtime_error when Windows cannot
// hand the command line over.
std::vector<std::string> utf8Arguments(int argc, char** argv);

}  // namespace arvenhold::platform
