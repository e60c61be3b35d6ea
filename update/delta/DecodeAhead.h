#pragma once

#include "platform/LowestPriorityThreads.h"
#include "update/delta/DeltaPlan.h"
#include "update/delta/RangePieces.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace arvenhold::update {

// Decodes the fetched chunks of a file on a few threads of their own, in
// order and at most `window` chunks ahead of the worker that writes them:
// the whole-stream path decodes on every core, so a delta of many changed
// chunks must not decode on one. A chunk that does not decode to its hash
// stops the decoding ahead; the worker then goes on by itself, fetching
// that range again.
//
// One thread (the worker assembling the file) calls take() and stop(); the
// decoding threads start with the object and are joined by stop() or when
// it goes. A decoding failure is not thrown there: the chunk counts as not
// decoded, and the worker meets the failure when it decodes it itself. The
// constructor throws std::system_error when no thread can be made.
class DecodeAhead {
public:
    struct Job {
        std::size_t chunk;
        const FetchRange* range;
        const std::filesystem::path* piece;
    };

    DecodeAhead(RangePieces& pieces, std::vector<Job> jobs);
    ~DecodeAhead() { stop(); }
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // The next fetched chunk, which must be `chunk`, into `out`; false once
    // a chunk failed (the caller decodes it and the rest itself).
    bool take(std::size_t chunk, std::vector<std::uint8_t>& out);
    void stop();

private:
    static constexpr std::size_t window = 8;

    void run();

    RangePieces& pieces_;
    const std::vector<Job> jobs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::size_t, std::pair<bool, std::vector<std::uint8_t>>> results_;
    std::size_t claimed_ = 0;
    std::size_t taken_ = 0;
    bool stopped_ = false;
    // Last: joined before the state it uses goes.
    platform::LowestPriorityThreads threads_;
};

}  // namespace arvenhold::update
