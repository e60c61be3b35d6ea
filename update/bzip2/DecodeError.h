#pragma once

#include <stdexcept>

namespace arvenhold::bzip2 {

// The compressed data is not one clean bzip2 stream: damaged, cut off,
// followed by further bytes, or libbz2 could not start.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The decoder's cancel check asked it to stop before the stream was done.
class DecodeCancelled : public std::runtime_error {
public:
    DecodeCancelled() : std::runtime_error("bzip2 decoding cancelled") {}
};

}  // namespace arvenhold::bzip2
