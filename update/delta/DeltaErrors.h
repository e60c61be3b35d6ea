#pragma once

#include <stdexcept>

namespace arvenhold::update {

// The failures of a delta update of one file, thrown and caught inside the
// delta (update/delta/): DeltaUpdater::patch() and estimate() log them and
// return nothing, so that the caller fetches the stream whole. Any thread
// may throw them.

// A delta that cannot give the file: the caller fetches the stream whole.
class DeltaAbandoned : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host answered a range with the whole stream (200) and no whole-file
// fetch was there to take it.
class RangeIgnored : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace arvenhold::update
