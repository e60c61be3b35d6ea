#include "update/bzip2/ParallelBzip2Decoder.h"

#include "platform/LowestPriorityThreads.h"
#include "update/bzip2/BlockRewrapper.h"
#include "update/bzip2/Bzip2Format.h"
#include "update/bzip2/DecodeError.h"

#include <algorithm>

namespace arvenhold::bzip2 {
namespace {

constexpr std::chrono::milliseconds cancelPoll{20};
// Bytes before the next block are dropped once they are this many, or half
// of what is kept.
constexpr std::size_t trimBytes = 1 << 20;

unsigned threadsFor(unsigned wanted) {
    if (wanted == ParallelBzip2Decoder::callingThreadOnly) return 0;
    return platform::poolThreadCount(wanted);
}

std::uint64_t bytesFor(std::uint64_t bits) { return (bits + 7) / 8; }

}  // namespace

ParallelBzip2Decoder::ParallelBzip2Decoder(Sink sink, CancelCheck cancelled, unsigned threads)
    : sink_(std::move(sink)),
      cancelled_(std::move(cancelled)),
      pool_(threadsFor(threads)),
      window_(pool_.threads() + 2),
      resolved_(bzip2::headerBits),
      nextDispatch_(bzip2::headerBits) {}

void ParallelBzip2Decoder::push(const char* data, std::size_t size) {
    checkCancel();
    const std::uint64_t before = received_;
    input_.insert(input_.end(), data, data + size);
    received_ += size;
    if (level_ == 0) {
        if (received_ < bzip2::headerBytes) return;
        readHeader();
        scan(bzip2::headerBytes);
    } else {
        scan(before);
    }
    advance(Drain::whenWindowFull);
    checkBounds();
}

void ParallelBzip2Decoder::settle() {
    checkCancel();
    if (level_ == 0) return;
    advance(Drain::complete);
}

void ParallelBzip2Decoder::finish() {
    if (level_ == 0) throw DecodeError("not a bzip2 stream, or cut off before its first block");
    advance(Drain::all);
    checkEnd();
}

void ParallelBzip2Decoder::readHeader() {
    const auto* h = input_.data();
    if (h[0] != 'B' || h[1] != 'Z' || h[2] != 'h' || !bzip2::isLevel(static_cast<char>(h[3])))
        throw DecodeError("not a bzip2 stream");
    level_ = static_cast<char>(h[3]);
    scanner_.emplace(bzip2::headerBits);
}

// Scans the bytes from stream offset `fromByte` on.
void ParallelBzip2Decoder::scan(std::size_t fromByte) {
    found_.clear();
    scanner_->feed(input_.data() + (fromByte - inputBase_), received_ - fromByte, found_);
    candidates_.insert(candidates_.end(), found_.begin(), found_.end());
    if (!candidates_.empty() && candidates_.front().bit != bzip2::headerBits && resolved_ == bzip2::headerBits)
        throw DecodeError("damaged bzip2 stream: no block after the header");
}

// Hands out the blocks that are complete, delivers those that are decoded.
// While bytes come it waits only while the window is full and complete
// blocks wait for their turn, so that memory stays bounded however fast
// bytes arrive and the pool keeps busy; when settling or at the end, for
// the blocks as `drain` says.
void ParallelBzip2Decoder::advance(Drain drain) {
    for (;;) {
        dispatch();
        if (end_ || !resolveFront(drain)) return;
    }
}

std::deque<ParallelBzip2Decoder::Candidate>::iterator ParallelBzip2Decoder::firstCandidateFrom(std::uint64_t bit) {
    return std::lower_bound(candidates_.begin(), candidates_.end(), bit,
                            [](const Candidate& c, std::uint64_t b) { return c.bit < b; });
}

// A stretch between two neighbouring candidates becomes a job when it begins
// with a block magic.
void ParallelBzip2Decoder::dispatch() {
    while (!end_ && jobs_.size() < window_) {
        auto start = firstCandidateFrom(std::max(nextDispatch_, resolved_));
        if (start == candidates_.end() || start + 1 == candidates_.end()) return;
        nextDispatch_ = start->bit + 1;
        if (start->kind != BlockMagicScanner::Kind::Block) continue;
        jobs_.push_back(makeJob(start->bit, (start + 1)->bit));
        pool_.submit(jobs_.back());
    }
}

bool ParallelBzip2Decoder::hasUndispatchedBlock() {
    auto start = firstCandidateFrom(std::max(nextDispatch_, resolved_));
    return start != candidates_.end() && start + 1 != candidates_.end();
}

// A stretch too short to hold a block's CRC, or longer than any block of
// the stream's level, gets no stream: it fails without being decoded.
std::shared_ptr<BlockJob> ParallelBzip2Decoder::makeJob(std::uint64_t from, std::uint64_t to) {
    auto job = std::make_shared<BlockJob>();
    job->from = from;
    job->to = to;
    const std::uint64_t length = to - from;
    job->level = level_;
    if (length >= bzip2::magicBits + bzip2::crcBits && length <= bzip2::maxBlockBits(level_ - '0'))
        job->bytes.assign(bitsAt(from), bitsAt(to - 1) + 1);
    return job;
}

// Settles the block at resolved_: delivers it when its job decoded cleanly,
// otherwise tries again up to the next candidate. False when it has to wait
// for more bytes, or while bytes come for its job to be done.
bool ParallelBzip2Decoder::resolveFront(Drain drain) {
    checkCancel();
    const bool final = drain == Drain::all;
    if (failedEnd_) return retryFront(final);
    if (!candidates_.empty() && candidates_.front().kind == BlockMagicScanner::Kind::End) {
        end_ = resolved_;
        return false;
    }
    if (jobs_.empty()) {
        if (final) throw DecodeError("bzip2 stream cut off");
        return false;
    }
    const auto job = jobs_.front();
    const bool mustWait = drain != Drain::whenWindowFull || (jobs_.size() >= window_ && hasUndispatchedBlock());
    if (mustWait) {
        while (!pool_.waitFor(job, cancelPoll)) checkCancel();
    } else if (!pool_.done(*job)) {
        return false;
    }
    jobs_.pop_front();
    if (job->ok) {
        deliver(*job);
    } else {
        failedEnd_ = job->to;
    }
    return true;
}

// The stretch from resolved_ to failedEnd_ is not a block (a magic inside
// compressed data, or damage): decode from resolved_ to the next candidate
// on this thread, and so on until the block decodes or cannot be that long.
bool ParallelBzip2Decoder::retryFront(bool final) {
    const auto next = firstCandidateFrom(*failedEnd_ + 1);
    if (next == candidates_.end()) {
        if (final) throw DecodeError("damaged or cut off bzip2 stream");
        return false;
    }
    if (next->bit - resolved_ > bzip2::maxBlockBits(level_ - '0')) throw DecodeError("damaged bzip2 stream");
    const auto job = makeJob(resolved_, next->bit);
    pool_.decode(*job);
    if (!job->ok) {
        failedEnd_ = next->bit;
        return true;
    }
    failedEnd_.reset();
    deliver(*job);
    return true;
}

// Hands a checked block to the sink and moves resolved_ past it; jobs and
// candidates inside it were false starts.
void ParallelBzip2Decoder::deliver(BlockJob& job) {
    checkCancel();
    const auto blockCrc =
        static_cast<std::uint32_t>(readBits(bitsAt(job.from), job.from % 8 + bzip2::magicBits, bzip2::crcBits));
    combinedCrc_ = bzip2::combineCrc(combinedCrc_, blockCrc);
    if (job.held) {
        if (!job.output.empty()) sink_(job.output.data(), job.output.size());
    } else if (!pool_.decodeAgain(job, [this](const char* data, std::size_t size) {
                   sink_(data, size);
                   return true;
               })) {
        throw DecodeError("bzip2 block failed when decoded again");
    }
    resolved_ = job.to;
    while (!jobs_.empty() && jobs_.front()->from < resolved_) {
        pool_.drop(jobs_.front());
        jobs_.pop_front();
    }
    candidates_.erase(candidates_.begin(), firstCandidateFrom(resolved_));
    trimInput();
}

void ParallelBzip2Decoder::trimInput() {
    const std::uint64_t dead = resolved_ / 8 - inputBase_;
    if (dead < trimBytes && dead * 2 < input_.size()) return;
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(dead));
    inputBase_ += dead;
}

// A stretch without any magic longer than a block, or bytes after the end
// of the stream, are errors as soon as they are seen, before they pile up.
void ParallelBzip2Decoder::checkBounds() {
    if (end_) {
        if (received_ > bytesFor(*end_ + bzip2::magicBits + bzip2::crcBits))
            throw DecodeError("bytes follow the end of the bzip2 stream");
        return;
    }
    const std::uint64_t lastMagic = candidates_.empty() ? resolved_ : candidates_.back().bit;
    if (level_ != 0 && received_ * 8 - lastMagic > bzip2::maxBlockBits(level_ - '0') + bzip2::magicBits)
        throw DecodeError("damaged bzip2 stream: no block magic where one must be");
}

// The stream ends with the end magic, the combined CRC of all blocks and the
// bits up to the next byte, and nothing after them.
void ParallelBzip2Decoder::checkEnd() {
    if (!end_) throw DecodeError("bzip2 stream cut off");
    const std::uint64_t streamBytes = bytesFor(*end_ + bzip2::magicBits + bzip2::crcBits);
    if (received_ < streamBytes) throw DecodeError("bzip2 stream cut off");
    if (received_ > streamBytes) throw DecodeError("bytes follow the end of the bzip2 stream");
    const auto stored =
        static_cast<std::uint32_t>(readBits(bitsAt(*end_), *end_ % 8 + bzip2::magicBits, bzip2::crcBits));
    if (stored != combinedCrc_) throw DecodeError("damaged bzip2 stream: combined CRC differs");
}

void ParallelBzip2Decoder::checkCancel() {
    if (cancelled_ && cancelled_()) throw DecodeCancelled();
}

// The byte that holds `bit`.
const std::uint8_t* ParallelBzip2Decoder::bitsAt(std::uint64_t bit) const {
    return input_.data() + (bit / 8 - inputBase_);
}

}  // namespace arvenhold::bzip2
