/*
 * Ties a libbz2 decompression state to an object's lifetime; callers drive it by reference.
 */
#pragma once

#include "update/bzip2/DecodeError.h"

#include <bzlib.h>

namespace arvenhold::bzip2 {

// One libbz2 decompressor with default parameters, ended once.
class BzDecompressor {
public:
    BzDecompressor() {
        // A throw here skips the destructor, so only a started stream is ended.
        if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw DecodeError("cannot start the decompressor");
    }
    ~BzDecompressor() { BZ2_bzDecompressEnd(&stream_); }
    BzDecompressor(const BzDecompressor&) = delete;
    BzDecompressor& operator=(const BzDecompressor&) = delete;

    bz_stream& stream() { return stream_; }

private:
    bz_stream stream_{};
};

}  // namespace arvenhold::bzip2
