#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace arvenhold::publish::testing {

// A fresh folder below the system's temporary folder, removed with its content.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& file, const std::string& bytes);
std::string readFile(const std::filesystem::path& file);
// Every regular file below a folder, by its path relative to the folder.
std::map<std::string, std::string> folderContent(const std::filesystem::path& folder);
// Bytes that do not compress, the same for the same seed.
std::string randomBytes(std::size_t size, std::uint32_t seed);

}  // namespace arvenhold::publish::testing
