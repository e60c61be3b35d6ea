#pragma once

#include <stdexcept>

namespace arvenhold::update {

// The compressed data is not one clean bzip2 stream, or what it holds is not
// the listed file.
class UnpackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The caller asked the unpack to stop before it was done.
class UnpackCancelled : public UnpackError {
public:
    UnpackCancelled() : UnpackError("unpack cancelled") {}
};

// The disk that holds the target came close to full.
class DiskSpaceLow : public UnpackError {
public:
    using UnpackError::UnpackError;
};

// The download of the stream being unpacked failed or was cancelled.
class StreamAbandoned : public UnpackError {
public:
    StreamAbandoned() : UnpackError("the download of the stream ended without it") {}
};

}  // namespace arvenhold::update
