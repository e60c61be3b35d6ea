#pragma once

#include "core/PublishedNames.h"
#include "core/ServerList.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace arvenhold::publish {

// OUT_DIR/Settings.txt: the server count and the four tab names, five lines
// ended by CR LF. The count must be 1 to 4; a name may be empty but cannot
// hold a line break or a NUL (either would change the number of lines).
void writeServerList(const std::filesystem::path& outDir, int count,
                     const std::array<std::string, core::maxServerNumber>& names);

// OUT_DIR/Version.txt: exactly the text, no line break. The launcher
// compares it with its own version text and installs the published
// successor whenever the two differ, so the text must be the successor's own
// version text; core::checkVersionText refuses what cannot be published.
void writeVersionText(const std::filesystem::path& outDir, const std::string& text);

// OUT_DIR/custom_patchlist1/list.patchl .. custom_patchlist3/list.patchl:
// a copy of the given file, or empty for each list without one.
// Returns the size written for each list.
std::array<std::uintmax_t, core::customListCount> writeCustomLists(const std::filesystem::path& outDir,
                                                                   const std::vector<std::filesystem::path>& sources);

}  // namespace arvenhold::publish
