#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace arvenhold::bzip2 {

// A stretch of the bytes before sorting, in text order once listed in order.
struct TextPiece {
    const std::uint8_t* data;
    std::uint32_t size;
};

// Undoes the block-sorting transform. Each row's entry in the T-vector
// packs the row's first byte with the row that follows it in the text, so
// the text is a walk of dependent loads through it; one walk waits for the
// memory at every step. The walk is therefore cut at a few dozen marked
// rows: eight walks run side by side from marked rows, each until the next
// marked row, into pieces of a shared buffer, and the walks are then put in
// order by where each one ended. A block whose rows do not form one cycle
// through all of them (no encoder writes one; libbz2 just walks on from the
// original row) is walked in one piece as libbz2 does.
//
// Owned by one thread; keeps its table (four bytes per byte of the largest
// block so far) between blocks. Throws only std::bad_alloc.
class InverseBwt {
public:
    // The bytes `column` needs for a block of `length`: the walks' pieces
    // take a little more than the block.
    static std::size_t columnBytes(std::uint32_t length);

    // `column` holds the last column of the sorted rotations, `counts` how
    // often each byte occurs in it, `origin` (below `length`) the row of the
    // original. The walks overwrite `column` (columnBytes(length) long) with
    // the pieces, which stay valid until the next call.
    const std::vector<TextPiece>& decode(std::uint8_t* column, const std::array<std::uint32_t, 256>& counts,
                                         std::uint32_t length, std::uint32_t origin);

private:
    struct Walk;

    void buildVector(const std::uint8_t* column, const std::array<std::uint32_t, 256>& counts, std::uint32_t length);
    void chooseMarks(std::uint32_t length, std::uint32_t origin);
    void walkFromMarks(std::uint8_t* text);
    bool orderWalks(const std::uint8_t* text, std::uint32_t length, std::uint32_t origin);
    void walkInOnePiece(std::uint8_t* text, std::uint32_t length, std::uint32_t origin);

    // Per row: next row << 8 | first byte, marked rows flagged. Not cleared
    // when allocated: only the rows of the block are written and read.
    std::unique_ptr<std::uint32_t[]> vector_;
    std::uint32_t vectorSize_ = 0;
    std::vector<std::uint32_t> marks_;  // the marked rows, ascending
    struct Chunk {
        std::uint32_t walk;
        std::uint32_t offset;
        std::uint32_t size;
    };
    std::vector<Chunk> chunks_;        // in the order they were taken, offsets into the column
    std::vector<std::uint32_t> ends_;  // per walk: the marked row it ran into
    std::vector<TextPiece> pieces_;
};

}  // namespace arvenhold::bzip2
