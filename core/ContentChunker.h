#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace arvenhold::core {

// Content-defined cut points for large published files. The publisher
// compresses each chunk into one bzip2 block, and the launcher cuts its old
// copy of a file by the same rule to find the chunks it already has. Cuts
// depend only on the bytes: a rolling (gear) hash over the last 64 bytes,
// from a fixed table, ends a chunk where its top bits are zero, so an edit
// moves only the cuts near it.

struct ChunkerParameters {
    std::uint32_t minimum;    // no cut before this many bytes of a chunk
    std::uint32_t average;    // a power of two; the hash is stricter before it, looser after
    std::uint32_t maximum;    // a chunk is cut here whatever the hash says
    std::uint64_t tableSeed;  // seed of the gear table

    friend bool operator==(const ChunkerParameters&, const ChunkerParameters&) = default;
};

// The one rule publisher and launcher share. The maximum keeps a chunk one
// 900k bzip2 block even after bzip2's first run-length step, which can grow
// input by a quarter (a run of four equal bytes becomes five): 655,360 is
// below 899,981 * 4 / 5.
inline constexpr ChunkerParameters chunkerParameters{
    .minimum = 64 * 1024,
    .average = 256 * 1024,
    .maximum = 640 * 1024,
    .tableSeed = 0x41725665'6e686f6cULL,
};

// Files from this size on are published cut by the chunker, with an index.
inline constexpr std::uint64_t contentCutFrom = 4 << 20;

// Incremental chunker: feed the bytes of one file in order, in pieces of
// any size; memory stays constant. One object per file; one thread at a time.
class ContentChunker {
public:
    // Throws std::invalid_argument for parameters out of order (the average
    // not a power of two, or not between minimum and maximum).
    explicit ContentChunker(const ChunkerParameters& parameters = chunkerParameters);

    struct Step {
        std::size_t consumed;  // bytes of the given data taken into the current chunk
        bool cut;              // the chunk ended after those bytes; the next byte begins a new one
    };

    // Takes bytes of `data` until the current chunk ends or the data runs
    // out. Call again with the rest when `cut` is true and bytes remain.
    Step feed(std::span<const std::uint8_t> data);

    // Bytes in the chunk begun but not yet cut: the length of the last chunk
    // once the file has ended (0 when it ended on a cut).
    std::uint64_t pending() const { return length_; }

    // Forgets the chunk begun, for another file.
    void reset();

private:
    ChunkerParameters parameters_;
    std::array<std::uint64_t, 256> table_;
    std::uint64_t strictMask_;
    std::uint64_t looseMask_;
    std::uint64_t hash_ = 0;
    std::uint64_t length_ = 0;
};

// The lengths of all chunks of `data`, last one included (none for no data).
std::vector<std::uint32_t> chunkLengths(std::span<const std::uint8_t> data,
                                        const ChunkerParameters& parameters = chunkerParameters);

}  // namespace arvenhold::core
