#pragma once

#include "update/bzip2/BlockDecodePool.h"
#include "update/bzip2/BlockMagicScanner.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace arvenhold::bzip2 {

// Decodes one bzip2 stream on every core. The stream's bytes arrive piece by
// piece (from a file or a download); the decoder finds the block magics at
// any bit offset, decodes each block on the pool (decodeBlock), and
// delivers the decompressed blocks to the sink in order, each only after
// its CRC was found right. A magic that turns up by chance inside
// compressed data only costs a second try: the block before it fails its
// checks and is decoded again up to the next candidate. Memory stays at a
// few blocks per core: push() waits while that many blocks are in flight.
// Otherwise push() delivers only the blocks that are done and returns, so
// that the caller reads on while the pool decodes; settle() delivers the
// rest of what was pushed when the caller has no further bytes for now.
//
// push(), settle() and finish() are called by one thread, the sink runs on
// it. They throw DecodeError for data that is not exactly one intact bzip2
// stream (damaged, cut off, followed by further bytes), DecodeCancelled once
// `cancelled` returns true (it is polled at every piece and block and while
// waiting), and what the sink throws. After a throw the decoder is spent;
// what the sink received before may be any prefix of the output.
class ParallelBzip2Decoder {
public:
    using Sink = std::function<void(const char* data, std::size_t size)>;
    using CancelCheck = std::function<bool()>;

    // Decodes every block on the thread that calls push() and finish(),
    // with no helper threads: for small streams and for streams decoded
    // while another one has the cores.
    static constexpr unsigned callingThreadOnly = ~0u;

    // `threads` helpers decode the blocks; 0 means one per core.
    ParallelBzip2Decoder(Sink sink, CancelCheck cancelled, unsigned threads = 0);

    void push(const char* data, std::size_t size);
    // Waits for every block that the bytes pushed so far hold whole and
    // delivers them, so that the sink has all of the output they make while
    // the next bytes are still to come. The stream goes on with push() or
    // finish() as before.
    void settle();
    // The stream is complete: decodes and delivers the rest, then checks the
    // end of the stream and the combined CRC.
    void finish();

private:
    using Candidate = BlockMagicScanner::Match;

    void readHeader();
    void scan(std::size_t fromByte);
    // How far advance() and resolveFront() wait for the pool.
    enum class Drain {
        whenWindowFull,  // only while complete blocks wait for a free place
        complete,        // for every block the bytes hold whole
        all,             // for every block: the stream has ended
    };

    void advance(Drain drain);
    void dispatch();
    std::deque<Candidate>::iterator firstCandidateFrom(std::uint64_t bit);
    bool hasUndispatchedBlock();
    std::shared_ptr<BlockJob> makeJob(std::uint64_t from, std::uint64_t to);
    bool resolveFront(Drain drain);
    bool retryFront(bool final);
    void deliver(BlockJob& job);
    void trimInput();
    void checkBounds();
    void checkEnd();
    void checkCancel();
    const std::uint8_t* bitsAt(std::uint64_t bit) const;

    Sink sink_;
    CancelCheck cancelled_;
    BlockDecodePool pool_;
    const std::size_t window_;  // blocks in flight at most

    std::vector<std::uint8_t> input_;  // the stream's bytes from inputBase_ on
    std::uint64_t inputBase_ = 0;
    std::uint64_t received_ = 0;  // bytes pushed so far
    char level_ = 0;              // '1' to '9' once the header is read
    std::optional<BlockMagicScanner> scanner_;
    std::vector<Candidate> found_;

    // Candidates from resolved_ on, in order. resolved_ is where the next
    // block to deliver begins: always a true block (or end) magic.
    std::deque<Candidate> candidates_;
    std::uint64_t resolved_;
    std::uint64_t nextDispatch_;                  // candidates before this bit have their job
    std::deque<std::shared_ptr<BlockJob>> jobs_;  // in stream order
    std::optional<std::uint64_t> failedEnd_;      // [resolved_, failedEnd_) is not a block
    std::optional<std::uint64_t> end_;            // where the end magic stands
    std::uint32_t combinedCrc_ = 0;
};

}  // namespace arvenhold::bzip2
