/*
 * Compares canonical paths part by part and reads whole files as raw bytes.
 */
#include "tools/publish/FileHelpers.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace arvenhold::publish {
namespace fs = std::filesystem;

bool isInside(const fs::path& path, const fs::path& folder) {
    // Whole path parts are compared, not text, so /a/bc is not inside /a/b; a folder counts as
    // inside itself.
    auto [folderEnd, pathIt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end();
}

std::string readWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return bytes.str();
}

}  // namespace arvenhold::publish
