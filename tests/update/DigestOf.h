/*
 * Digests a whole in-memory string in one go, giving tests the value or text to expect for known
 * content.
 */
#pragma once

#include "core/Md5.h"

#include <string>

namespace arvenhold::testing {

inline update::Digest digestOf(const std::string& data) {
    update::Md5 md5;
    md5.update(data.data(), data.size());
    return md5.finish();
}

inline std::string digestTextOf(const std::string& data) { return update::digestText(digestOf(data)); }

}  // namespace arvenhold::testing
