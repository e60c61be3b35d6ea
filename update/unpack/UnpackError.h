#pragma once

#include "update/transfer/DiskReserve.h"

#include <stdexcept>

namespace arvenhold::update {

// The failures of an unpack. Each is a type of its own, none derives from
// another, so a caller tells them apart by type and not by catch order.

// What the stream holds is not the listed file: not one clean bzip2 stream
// (the codec's bzip2::DecodeError, passed on with its text), more or fewer
// bytes than listed, or another digest.
class UnpackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The caller asked the unpack to stop before it was done.
class UnpackCancelled : public std::runtime_error {
public:
    UnpackCancelled() : std::runtime_error("unpack cancelled") {}
};

// DiskSpaceLow (update/transfer/DiskReserve.h): the disk that holds the
// target came close to full.

// The download of the stream being unpacked failed or was cancelled.
class StreamAbandoned : public std::runtime_error {
public:
    StreamAbandoned() : std::runtime_error("the download of the stream ended without it") {}
};

}  // namespace arvenhold::update
