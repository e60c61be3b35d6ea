/*
 * Gives the publish tests a temporary folder and small helpers to fill, read and compare files in
 * it. ScratchFolder owns its folder from construction to destruction, while the free functions
 * keep no state and treat files as raw bytes. A folder that cannot be made or a file that cannot
 * be opened throws std::runtime_error, so a broken setup shows up as a failure.
 */
#include "tests/publish/ScratchFiles.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace arvenhold::publish::testing {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "arvenhold-publish-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so the pattern must be writable and holds
    // the real name afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    // For an empty file this sets the failbit of the stringstream, but str() still returns an
    // empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

std::map<std::string, std::string> folderContent(const fs::path& folder) {
    std::map<std::string, std::string> content;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) content[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    }
    return content;
}

std::string randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

}  // namespace arvenhold::publish::testing
