#pragma once

#include <string>
#include <string_view>

namespace arvenhold::publish {

// A file name as it can be printed safely: bytes outside printable ASCII
// (control characters, UTF-8 sequences) appear as \xNN.
std::string shown(std::string_view path);

}  // namespace arvenhold::publish
