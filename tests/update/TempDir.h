/*
 * Gives tests real files to work on: a directory that lives as long as its object, whole-file
 * binary reading and writing, and a listing of what a directory tree holds.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <stdlib.h>

namespace arvenhold::testing {

// A fresh directory below the system's temporary directory, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "arvenhold-test-XXXXXX").string();
        // mkdtemp creates the directory and writes its unique name over the six X in place, which
        // is why the pattern is a mutable string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        // A test may have taken the owner's rights to the directory away, and remove_all could not
        // empty it then. The error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below `root`, as paths relative to it.
inline std::set<std::string> filesBelow(const std::filesystem::path& root) {
    std::set<std::string> files;
    // Directories are not listed, so an empty one left behind does not show.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), root).string());
    return files;
}

}  // namespace arvenhold::testing
