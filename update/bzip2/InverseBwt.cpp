#include "update/bzip2/InverseBwt.h"

#include <algorithm>

namespace arvenhold::bzip2 {
namespace {

constexpr std::uint32_t marked = 0x80000000u;
constexpr std::uint32_t rowMask = 0xfffff;  // rows fit in 20 bits: blocks hold at most 900,000 bytes
constexpr int sideBySide = 8;               // walks in flight: enough to keep the memory busy
constexpr std::uint32_t maxMarks = 64;
constexpr std::uint32_t bytesPerMark = 8192;
constexpr std::uint32_t chunkSize = 4096;  // a walk's bytes go to chunks of this size

}  // namespace

// Every walk leaves at most one chunk partly filled.
std::size_t InverseBwt::columnBytes(std::uint32_t length) { return length + std::size_t{maxMarks + 1} * chunkSize; }

// One walk in flight: the row to visit next and where its bytes go.
struct InverseBwt::Walk {
    std::uint32_t walk;
    std::uint32_t row;
    std::uint32_t chunk;  // index in chunks_
};

const std::vector<TextPiece>& InverseBwt::decode(std::uint8_t* column, const std::array<std::uint32_t, 256>& counts,
                                                 std::uint32_t length, std::uint32_t origin) {
    buildVector(column, counts, length);
    chooseMarks(length, origin);
    walkFromMarks(column);
    if (!orderWalks(column, length, origin)) walkInOnePiece(column, length, origin);
    return pieces_;
}

// Row i ends with byte c, which begins row next(i): the start of c's rows
// in the sorted first column plus the number of c before i. In the text,
// row i follows row next(i).
void InverseBwt::buildVector(const std::uint8_t* column, const std::array<std::uint32_t, 256>& counts,
                             std::uint32_t length) {
    if (vectorSize_ < length) {
        vector_.reset();
        vector_.reset(new std::uint32_t[length]);
        vectorSize_ = length;
    }
    std::array<std::uint32_t, 256> start;
    std::uint32_t sum = 0;
    for (int c = 0; c < 256; ++c) {
        start[c] = sum;
        sum += counts[c];
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t c = column[i];
        vector_[start[c]++] = i << 8 | c;
    }
}

// The original row and rows spread evenly over the block.
void InverseBwt::chooseMarks(std::uint32_t length, std::uint32_t origin) {
    const std::uint32_t count = std::clamp(length / bytesPerMark, 1u, maxMarks);
    marks_.clear();
    for (std::uint32_t k = 0; k < count; ++k)
        marks_.push_back(static_cast<std::uint32_t>(std::uint64_t{k} * length / count));
    if (!std::binary_search(marks_.begin(), marks_.end(), origin))
        marks_.insert(std::lower_bound(marks_.begin(), marks_.end(), origin), origin);
    for (const std::uint32_t row : marks_) vector_[row] |= marked;
}

// Each marked row starts a walk that emits its rows' first bytes until it
// comes to a marked row. Every walk ends: it returns to its own row at the
// latest. Together they write at most one byte per row.
void InverseBwt::walkFromMarks(std::uint8_t* text) {
    const auto walks = static_cast<std::uint32_t>(marks_.size());
    chunks_.clear();
    ends_.assign(walks, 0);
    std::uint32_t nextFree = 0;
    std::uint32_t started = 0;
    auto startWalk = [&](Walk& w) {
        w.walk = started;
        w.row = marks_[started++];
        w.chunk = static_cast<std::uint32_t>(chunks_.size());
        chunks_.push_back({w.walk, nextFree, 0});
        nextFree += chunkSize;
    };
    std::array<Walk, sideBySide> inFlight;
    std::uint32_t active = 0;
    while (active < sideBySide && started < walks) startWalk(inFlight[active++]);
    // A walk's first step reads its own, marked row.
    std::array<bool, sideBySide> first;
    first.fill(true);
    while (active > 0) {
        for (std::uint32_t s = 0; s < active;) {
            Walk& w = inFlight[s];
            const std::uint32_t entry = vector_[w.row];
            if ((entry & marked) && !first[s]) {
                ends_[w.walk] = w.row;
                if (started < walks) {
                    startWalk(w);
                    first[s] = true;
                } else {
                    w = inFlight[--active];
                    first[s] = first[active];
                }
                continue;
            }
            first[s] = false;
            Chunk* chunk = &chunks_[w.chunk];
            if (chunk->size == chunkSize) {
                w.chunk = static_cast<std::uint32_t>(chunks_.size());
                chunks_.push_back({w.walk, nextFree, 0});
                nextFree += chunkSize;
                chunk = &chunks_.back();
            }
            text[chunk->offset + chunk->size++] = static_cast<std::uint8_t>(entry);
            w.row = (entry >> 8) & rowMask;
            ++s;
        }
    }
}

// From the walk that starts at the original row, each next walk is the one
// that starts where the one before ended, until the original row comes
// again. False when that does not cover every row.
bool InverseBwt::orderWalks(const std::uint8_t* text, std::uint32_t length, std::uint32_t origin) {
    std::stable_sort(chunks_.begin(), chunks_.end(), [](const Chunk& a, const Chunk& b) { return a.walk < b.walk; });
    std::vector<std::uint32_t> firstChunk(marks_.size() + 1, 0);
    for (const Chunk& chunk : chunks_) ++firstChunk[chunk.walk + 1];
    for (std::size_t w = 1; w < firstChunk.size(); ++w) firstChunk[w] += firstChunk[w - 1];
    pieces_.clear();
    std::uint64_t covered = 0;
    std::uint32_t row = origin;
    do {
        const auto walk =
            static_cast<std::uint32_t>(std::lower_bound(marks_.begin(), marks_.end(), row) - marks_.begin());
        for (std::uint32_t c = firstChunk[walk]; c < firstChunk[walk + 1]; ++c) {
            if (chunks_[c].size == 0) continue;
            pieces_.push_back({text + chunks_[c].offset, chunks_[c].size});
            covered += chunks_[c].size;
        }
        row = ends_[walk];
    } while (row != origin && covered <= length);
    return covered == length;
}

// The text as libbz2 makes it: `length` steps from the original row,
// around its cycle as often as it takes.
void InverseBwt::walkInOnePiece(std::uint8_t* text, std::uint32_t length, std::uint32_t origin) {
    std::uint32_t row = origin;
    for (std::uint32_t k = 0; k < length; ++k) {
        const std::uint32_t entry = vector_[row];
        text[k] = static_cast<std::uint8_t>(entry);
        row = (entry >> 8) & rowMask;
    }
    pieces_.assign(1, {text, length});
}

}  // namespace arvenhold::bzip2
