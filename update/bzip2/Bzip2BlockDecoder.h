#pragma once

#include "update/bzip2/BlockResult.h"
#include "update/bzip2/InverseBwt.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace arvenhold::bzip2 {

// Decodes one block of a bzip2 stream straight from the stream's bytes, at
// any bit offset, with the same results as libbz2: the same bytes for every
// block libbz2 accepts, Damaged for every block it refuses. Two kinds of
// legal block are left to the caller, which hands them to libbz2
// (Unsupported): randomised blocks, which bzip2 has not written since
// version 0.9.5, and Huffman tables with more codes than fit, which no
// encoder writes and libbz2 decodes in its own way.
//
// An object keeps its work space (about five bytes per byte of a block)
// from block to block. Owned and called by one thread; throws std::bad_alloc and
// what the output throws.
class BlockDecoder {
public:
    // Decodes the block whose magic begins at bit `from` of `data` (`size`
    // bytes) and which must end exactly at bit `to`, in a stream of `level`
    // (1 to 9). The output receives the bytes piece by piece; they are
    // checked only when Ok is returned.
    BlockStatus decode(const std::uint8_t* data, std::size_t size, std::uint64_t from, std::uint64_t to, int level,
                       const BlockOutput& output);

private:
    // The last column of the sorted rotations, then the text's pieces; not
    // cleared when allocated, only what a block writes is read.
    std::unique_ptr<std::uint8_t[]> column_;
    int columnLevel_ = 0;  // the level column_ has room for
    InverseBwt inverseBwt_;
    std::vector<std::uint8_t> piece_;
};

}  // namespace arvenhold::bzip2
