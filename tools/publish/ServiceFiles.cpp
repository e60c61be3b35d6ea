#include "tools/publish/ServiceFiles.h"

#include <algorithm>
#include <stdexcept>

#include "tools/publish/AtomicFile.h"
#include "tools/publish/FileHelpers.h"
#include "update/TextList.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

void writeServerList(const fs::path& outDir, int count, const std::array<std::string, 4>& names) {
    if (count < 1 || count > 4) throw std::invalid_argument("the server count must be 1 to 4");
    for (const auto& name : names) {
        if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            throw std::invalid_argument("a server name cannot hold a line break or a NUL character");
        }
    }
    update::TextList lines{std::to_string(count)};
    lines.insert(lines.end(), names.begin(), names.end());
    writeFileAtomically(outDir / "Settings.txt", update::joinLinesWithCrLf(lines));
}

void checkVersionText(const std::string& text) {
    if (text.empty()) throw std::invalid_argument("the version text is empty (the launcher would ignore it)");
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        throw std::invalid_argument("the version text holds a line break or another control character");
    }
    if (text.front() == ' ' || text.back() == ' ') {
        throw std::invalid_argument("the version text starts or ends with a blank");
    }
}

void writeVersionText(const fs::path& outDir, const std::string& text) {
    checkVersionText(text);
    writeFileAtomically(outDir / "Version.txt", text);
}

std::array<std::uintmax_t, 3> writeCustomLists(const fs::path& outDir, const std::vector<fs::path>& sources) {
    if (sources.size() > 3) throw std::invalid_argument("there are only three custom lists");
    std::array<std::string, 3> contents;
    for (std::size_t i = 0; i < sources.size(); ++i) contents[i] = readWholeFile(sources[i]);
    std::array<std::uintmax_t, 3> sizes{};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        writeFileAtomically(outDir / ("custom_patchlist" + std::to_string(i + 1)) / "list.patchl", contents[i]);
        sizes[i] = contents[i].size();
    }
    return sizes;
}

}  // namespace arvenhold::publish
