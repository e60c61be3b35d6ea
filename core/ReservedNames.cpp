/*
 * Recognizes reserved names and derives fixed-length ones from listed paths through MD5.
 */
#include "core/ReservedNames.h"

#include "core/Md5.h"

#include <algorithm>
#include <cctype>

namespace arvenhold::core {

bool isReservedName(std::string_view component) {
    // The comparison reads as many characters as the prefix has, so a shorter component must be
    // turned away first.
    return component.size() >= reservedNamePrefix.size() &&
           std::equal(reservedNamePrefix.begin(), reservedNamePrefix.end(), component.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string keptNameFor(std::string_view prefix, std::string_view listedPath) {
    update::Md5 md5;
    md5.update(listedPath.data(), listedPath.size());
    return std::string(prefix) + update::digestText(md5.finish());
}

}  // namespace arvenhold::core
