#pragma once

#include "core/PatchEntry.h"
#include "core/PatchList.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace arvenhold::core {

// "system/game.exe" -> "\system\game.exe", the form the launcher appends to
// its client folder and to the server's URL.
std::string listPath(std::string_view relative);

// The whole patch list as the publisher writes it: heading, critical entries, "[NORMAL]", normal
// entries, each line ended by CR LF. Entries keep the order given.
std::string composePatchList(const std::vector<PatchEntry>& entries);

// Digest of every entry of an existing patch list, keyed by its relative
// path in the forward-slash form. Heading and marker lines are skipped.
std::map<std::string, std::string> readPatchListDigests(std::string_view text);

}  // namespace arvenhold::core
