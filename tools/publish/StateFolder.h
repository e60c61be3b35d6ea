#pragma once

#include <string_view>

namespace arvenhold::publish {

// Folder below OUT_DIR for what the publisher keeps between runs (digest
// caches, signing settings, earlier manifests). It is never served or
// uploaded: `serve` refuses it and the sample nginx configuration does too.
inline constexpr std::string_view stateFolderName = ".arvenhold-publish";

}  // namespace arvenhold::publish
