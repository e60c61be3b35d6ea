/*
 * Compares the start of a component with the reserved prefix, checking the length first because
 * std::equal would otherwise read past a shorter one.
 */
#include "core/ReservedNames.h"

#include <algorithm>
#include <cctype>

namespace arvenhold::core {

bool isReservedName(std::string_view component) {
    return component.size() >= reservedNamePrefix.size() &&
           std::equal(reservedNamePrefix.begin(), reservedNamePrefix.end(), component.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace arvenhold::core
