/*
 * Gets the byte ranges a delta needs and decodes chunks from them. obtain() reuses a kept piece of
 * the right size or fetches it into a temporary, which takes the piece's name only after the
 * download succeeds. Content is judged later, in decode(), and a piece that fails there goes
 * through again(), which discards it and fetches anew. The sender and failure count, both kept by
 * the range's first byte, decide when a host is dropped or the delta given up.
 */
#include "update/delta/RangePieces.h"

#include "core/Ed25519.h"
#include "core/HandledException.h"
#include "core/ReservedNames.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/Utf8Path.h"
#include "update/delta/ChunkBlocks.h"
#include "update/delta/DeltaErrors.h"
#include "update/unpack/UnpackError.h"

#include <span>
#include <system_error>
#include <utility>

namespace arvenhold::update {
namespace fs = std::filesystem;

// Keeps references to the file, context, index, places and both callbacks, so these must outlive
// the object.
RangePieces::RangePieces(ResilientDownload& downloads, platform::HttpClient& client, const DeltaFile& file,
                         const DeltaUpdater::Context& context, const core::ChunkIndex& index,
                         const std::vector<core::ChunkPlace>& places,
                         const std::function<void(std::uint64_t, std::uint64_t)>& fetching, std::uint64_t planned,
                         const WholeFetch& beginWhole)
    : downloads_(downloads),
      client_(client),
      file_(file),
      context_(context),
      index_(index),
      places_(places),
      fetching_(fetching),
      planned_(planned),
      beginWhole_(beginWhole),
      streamTag_(core::lowerHex(index.streamSha256.data(), 8)) {}

std::string RangePieces::prefixFor(const std::string& path) {
    return core::keptNameFor(core::deltaPiecePrefix, path) + "-";
}

// The stream's tag is in the name, so a piece of another stream is not taken for this one. A range
// from 4096 to 8191 ends in "-4096-8191".
fs::path RangePieces::pathOf(const FetchRange& range) const {
    return context_.clientDir /
           (prefixFor(file_.path) + streamTag_ + "-" + std::to_string(range.first) + "-" + std::to_string(range.last));
}

bool RangePieces::decode(const fs::path& piece, const FetchRange& range, std::size_t chunk,
                         std::vector<std::uint8_t>& out) {
    const platform::FileDescriptor in = platform::openFile(piece, platform::FileAccess::readRefusingLinks);
    // The buffer gets the chunk's plain length before decoding; the hash is computed only if the
    // block decoded.
    out.resize(index_.chunks[chunk].plainLength);
    return decodeBlock(in.get(), piece, range.first, places_[chunk], index_.chunks[chunk].bitLength, out) &&
           core::chunkHashOf(out) == index_.chunks[chunk].hash;
}

// One range into `temp` from the first host still working, the client's
// events showing the file's range bytes so far.
void RangePieces::fetchInto(platform::SiblingTempFile& temp, const FetchRange& range) {
    RangeFile file(temp.fd(), range, index_.streamBytes, validator_, context_.unsigned_, beginWhole_);
    // A whole-stream answer moves the file bar as a whole-file fetch does.
    const auto begin = std::exchange(client_.OnWorkBegin, nullptr);
    client_.OnWorkBegin = [&file, &begin](std::int64_t announced) {
        if (file.wentWhole() && begin) begin(announced);
    };
    const auto end = std::exchange(client_.OnWorkEnd, nullptr);
    client_.OnWorkEnd = [&file, &end] {
        if (file.wentWhole() && end) end();
    };
    auto work = std::exchange(client_.OnWork, nullptr);
    client_.OnWork = [this, &range, &file, &work](std::int64_t at) {
        if (file.wentWhole()) {
            if (work) work(at);
        } else if (fetching_) {
            // The position counts from the stream's start: with 3000 bytes fetched before, a range
            // from 10000 and a position of 10500, the bar shows 3500.
            fetching_(fetched_ + static_cast<std::uint64_t>(at) - range.first, planned_);
        }
    };
    // Puts the client's callbacks back on every way out, exceptions included. The temporary ones
    // refer to locals of this call and must not stay on the client after it.
    struct Restore {
        platform::HttpClient& client;
        std::function<void(std::int64_t)> begin, work;
        std::function<void()> end;
        ~Restore() {
            client.OnWorkBegin = begin;
            client.OnWork = work;
            client.OnWorkEnd = end;
        }
    } restore{client_, begin, work, end};
    try {
        downloads_.fetch(client_, file_.streamPath, file);
    } catch (...) {
        // Noted before rethrowing, since the range's stream file ends with this call and fetch()
        // needs to know whose failure it was.
        wentWhole_ = file.wentWhole();
        rangeIgnored_ = rangeIgnored_ || wentWhole_;
        throw;
    }
    // Even a successful whole-stream answer ends in an exception: the bytes went to the caller's
    // file, so there is no piece to commit.
    if (file.wentWhole()) {
        rangeIgnored_ = true;
        throw DeltaAbandoned("its stream came whole from a host that ignores ranges");
    }
    fetched_ += range.bytes();
}

fs::path RangePieces::obtain(const FetchRange& range) {
    const fs::path piece = pathOf(range);
    std::error_code error;
    // A link or a file of another size does not count as a piece. The right size proves nothing
    // about the bytes, which decode() checks.
    if (fs::is_regular_file(fs::symlink_status(piece, error)) && fs::file_size(piece, error) == range.bytes() && !error)
        return piece;
    return fetch(range);
}

fs::path RangePieces::fetch(const FetchRange& range) {
    const fs::path piece = pathOf(range);
    for (;;) {
        if (context_.cancelled()) throw UnpackCancelled();
        if (downloads_.hosts().empty()) throw DeltaAbandoned("no download host left");
        const std::string host = downloads_.hosts().front();
        // Made anew for each attempt, so bytes from a host that refused do not mix with the next
        // host's.
        platform::SiblingTempFile temp(piece, std::nullopt, context_.temporaryOwner);
        try {
            fetchInto(temp, range);
        } catch (const RangeIgnored& ignored) {
            rangeIgnored_ = true;
            throw DeltaAbandoned(ignored.what());
        } catch (const DeltaAbandoned&) {
            throw;
        } catch (...) {
            // Once the whole-file fetch took the answer, its failure is that fetch's.
            const bool refused =
                !wentWhole_ && (core::handlingOneOf<platform::HttpRangeMismatch>() || handlingRangeRefusal());
            // Only a range mismatch or refusal moves on to another host; cancellation, a full disk
            // or a failed whole-file fetch passes through unchanged.
            if (!refused) throw;
            platform::logCurrentException("delta range", platform::utf8FromPath(file_.target), host + file_.streamPath);
            if (!downloads_.leaveLyingHost(host)) throw DeltaAbandoned(host + " refuses the range of its stream");
            continue;
        }
        temp.commit();
        // Recorded only for pieces fetched by this object, so again() takes a missing entry to
        // mean an earlier run's piece.
        senders_[range.first] = host;
        return piece;
    }
}

// Once more from the same host, then from the next one, then not at all.
fs::path RangePieces::again(const FetchRange& range) {
    const fs::path piece = pathOf(range);
    const int failures = ++failures_[range.first];
    const std::string sender = senders_.contains(range.first) ? senders_[range.first] : std::string();
    platform::logLine(platform::LogLevel::Warning,
                      "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + " of " +
                          (sender.empty() ? platform::utf8FromPath(piece) + ", kept from an earlier run,"
                                          : sender + file_.streamPath) +
                          " fail their chunks' hashes");
    std::error_code error;
    // Removed before the decision to give up, so that a later run does not pick up the bad piece
    // again.
    fs::remove(piece, error);
    // The first failure just fetches again. The second drops the sender, or gives up if the sender
    // is unknown or no host remains; a third always gives up.
    if (failures > 2 || (failures == 2 && (sender.empty() || !downloads_.leaveLyingHost(sender))))
        throw DeltaAbandoned("the chunks of " + file_.path + " keep failing their hashes");
    return fetch(range);
}

void removeRangePieces(const fs::path& clientDir, const std::function<bool(const std::string&)>& drop) {
    std::error_code error;
    // Names are collected first and removed afterwards, because whether a directory iterator
    // notices changes made during the walk is unspecified. A listing error ends the walk, but
    // pieces found by then are still removed.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(clientDir, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = platform::utf8FromPath(it->path().filename());
        if (name.starts_with(core::deltaPiecePrefix) && drop(name)) doomed.push_back(it->path());
    }
    for (const fs::path& piece : doomed) {
        std::error_code removing;
        // A piece that is already gone gives false without an error and is not logged.
        if (!fs::remove(piece, removing) && removing)
            platform::logFailure(
                {"removing a delta piece", platform::utf8FromPath(piece), {}, 0, removing.value(), removing.message()});
    }
}

}  // namespace arvenhold::update
