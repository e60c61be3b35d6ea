#pragma once

#include <filesystem>
#include <string>

namespace arvenhold::publish {

// Whether `path` is `folder` or lies below it; both must be canonical.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder);

// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace arvenhold::publish
