#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace arvenhold::update {

// Logs a failed file-system call of the engine (`what` it tried, on `file`)
// with its system error. Any thread; never throws.
void logFileSystemFailure(const std::string& what, const std::filesystem::path& file, const std::error_code& error);

}  // namespace arvenhold::update
