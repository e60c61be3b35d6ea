#pragma once

#include <filesystem>

namespace arvenhold::platform {

// The directory that holds the running program's executable file (not the
// current directory). The self-update writes the successor and the restart
// script there, because that is where the executable they replace lies.
// Throws std::filesystem::filesystem_error or std::runtime_error when the
// system cannot tell.
std::filesystem::path executableDirectory();

}  // namespace arvenhold::platform
