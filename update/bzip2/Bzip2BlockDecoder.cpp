/*
 * Takes one block through three stages: its symbols fill the column, the inverse transform
 * reorders that buffer into text pieces, and undoing the run-length coding sends bytes to the
 * output.
 */
#include "update/bzip2/Bzip2BlockDecoder.h"

#include "update/bzip2/BitReader.h"
#include "update/bzip2/BlockSymbols.h"
#include "update/bzip2/InverseBwt.h"
#include "update/bzip2/RunLengthDecoder.h"

namespace arvenhold::bzip2 {
namespace {

constexpr std::size_t pieceSize = 64 * 1024;

}  // namespace

BlockStatus BlockDecoder::decode(const std::uint8_t* data, std::size_t size, std::uint64_t from, std::uint64_t to,
                                 int level, const BlockOutput& output) {
    // Widening `size` first keeps the bit count from wrapping where size_t has 32 bits.
    if (from >= to || to > std::uint64_t{size} * 8 || level < 1 || level > 9) return BlockStatus::Damaged;
    if (columnLevel_ < level) {
        column_.reset();
        column_.reset(new std::uint8_t[InverseBwt::columnBytes(blockCapacity(level))]);
        columnLevel_ = level;
    }
    piece_.resize(pieceSize);
    BitReader in(data, size, from);
    BlockSymbols block;
    const BlockStatus status = readBlockSymbols(in, to, level, column_.get(), block);
    if (status != BlockStatus::Ok) return status;
    // The pieces point into column_, so it must stay untouched until undoRunLength returns.
    const auto& text = inverseBwt_.decode(column_.get(), block.counts, block.length, block.origin);
    return undoRunLength(text, block.crc, piece_, output);
}

}  // namespace arvenhold::bzip2
