#pragma once

#include <string>
#include <vector>

namespace arvenhold::publish {

// The launcher appends a relative path to its client folder on a
// case-insensitive Windows file system and, with backslashes turned into
// slashes and nothing escaped, to a URL. A name is publishable only when
// both uses leave it intact:
//   - each part holds only letters, digits and - _ . ~ ! $ & ' ( ) + , = @
//     (no blank, no ";" which ends the path in a patch list entry, no "?" or
//     "#" which end a URL path, no "%" which a web server decodes, no
//     backslash or ":" and nothing outside ASCII);
//   - no part is a Windows device name (core/DeviceNames.h) or ends in "."
//     or a blank (Windows drops it): the rules of core/ClientPath.h, which the
//     launcher applies to every listed path;
//   - no part begins with ".arvenhold-" (core/ReservedNames.h): the
//     launcher keeps such names for its own temporaries and lock;
//   - no part is longer than 237 characters (its stream's temporary name
//     would pass the file-name limit of 255);
//   - no two paths differ only in letter case;
//   - no path's stream ("<path>.zip") is also a folder of another path, and
//     no top-level entry takes the patch list's own name.
// Returns one message per offending path ("<path>: <reason>"), sorted.
std::vector<std::string> unpublishableNames(const std::vector<std::string>& relativePaths);

}  // namespace arvenhold::publish
