#include "update/delta/DeltaUpdate.h"

#include "core/ContentChunker.h"
#include "core/HandledException.h"
#include "core/ReservedNames.h"
#include "core/Sha256.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/LowestPriorityThreads.h"
#include "platform/Utf8Path.h"
#include "update/bzip2/BlockRewrapper.h"
#include "update/bzip2/BzDecompressor.h"
#include "update/unpack/UnpackError.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <cstdio>
#include <system_error>
#include <utility>
#include <variant>

namespace arvenhold::update {
namespace fs = std::filesystem;
namespace {

std::string utf8(const fs::path& path) { return platform::utf8FromPath(path); }

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

void warn(const std::string& text) { platform::logLine(platform::LogLevel::Warning, text); }

// The longest index an unsigned run reads: a file of 85 GiB in chunks of
// 256 KiB. A signed run reads no more than the index's listing.
constexpr std::uint64_t unsignedIndexMaxBytes = std::uint64_t{8} << 20;

// A delta that cannot give the file: the caller fetches the stream whole.
class DeltaAbandoned : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host answered a range with the whole stream (200) and no whole-file
// fetch was there to take it.
class RangeIgnored : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stream file of one short fetch into memory-sized files: no more than
// `cap` bytes. Its failure is not transient and leaves no host.
class CappedFile final : public StreamFile {
public:
    CappedFile(int fd, std::uint64_t cap) : fd_(fd), cap_(cap) {}
    int fd() const override { return fd_; }
    platform::HttpRange held() const override { return {}; }
    void answerBegins(const std::string& url, std::int64_t, const std::string&) override { url_ = url; }
    void written(std::int64_t bytes) override {
        if (static_cast<std::uint64_t>(bytes) > cap_)
            throw DeltaAbandoned(url_ + " sends more than the " + std::to_string(cap_) + " bytes an index may have");
    }

private:
    int fd_;
    std::uint64_t cap_;
    std::string url_;
};

// The stream file of one byte range: the file holds the range's bytes from
// its first on. A whole-stream answer becomes the caller's whole-file fetch
// before its first byte is written: from then on its bytes and events go to
// the stream file `beginWhole` gives (never more than the stream's bytes),
// also those of the attempts that resume it. Without `beginWhole` such an
// answer ends the attempt.
class RangeFile final : public StreamFile {
public:
    RangeFile(int fd, const FetchRange& range, std::uint64_t streamBytes, std::string& validator, bool useValidator,
              const WholeFetch& beginWhole)
        : fd_(fd),
          range_(range),
          streamBytes_(streamBytes),
          validator_(validator),
          useValidator_(useValidator),
          beginWhole_(beginWhole) {}
    int fd() const override { return whole_ ? whole_->fd() : fd_; }
    platform::HttpRange held() const override {
        if (whole_) return whole_->held();
        platform::HttpRange range;
        range.from = static_cast<std::int64_t>(range_.first + written_);
        range.to = static_cast<std::int64_t>(range_.last);
        range.base = static_cast<std::int64_t>(range_.first);
        range.streamBytes = static_cast<std::int64_t>(streamBytes_);
        if (useValidator_) range.ifRange = validator_;
        return range;
    }
    void answerBegins(const std::string& url, std::int64_t from, const std::string& validator) override {
        url_ = url;
        if (whole_) return whole_->answerBegins(url, from, validator);
        if (from == 0) {
            if (!beginWhole_) throw RangeIgnored(url + " answered a range with the whole stream");
            platform::logLine(platform::LogLevel::Warning,
                              url + " answered a range with the whole stream; taking it as the whole-file fetch");
            StreamFile& whole = beginWhole_();
            // The answer is written through the range's file handle: that
            // handle now stands for the whole-file fetch's file, emptied.
            if (!platform::cutFile(whole.fd(), 0) || !platform::redirectFile(fd_, whole.fd()))
                throw std::system_error(errno, std::generic_category(), "cannot take " + url + " as the whole stream");
            whole_ = &whole;
            return whole_->answerBegins(url, from, validator);
        }
        if (validator_.empty()) validator_ = validator;
    }
    void written(std::int64_t bytes) override {
        if (whole_) {
            if (static_cast<std::uint64_t>(bytes) > streamBytes_)
                throw WrongStreamFromHost(url_ + " sends more than the " + std::to_string(streamBytes_) +
                                          " bytes of its stream");
            return whole_->written(bytes);
        }
        written_ = static_cast<std::uint64_t>(bytes) - range_.first;
        if (written_ > range_.bytes()) throw DeltaAbandoned("a range answer is longer than asked");
    }
    // The chunk hashes check every byte of a range.
    bool checkedOnceFetched() const override { return whole_ ? whole_->checkedOnceFetched() : true; }
    // Whether the answers went to the whole-file fetch.
    bool wentWhole() const { return whole_ != nullptr; }

private:
    int fd_;
    FetchRange range_;
    std::uint64_t streamBytes_;
    std::string& validator_;
    bool useValidator_;
    const WholeFetch& beginWhole_;
    StreamFile* whole_ = nullptr;
    std::string url_;
    std::uint64_t written_ = 0;
};

void readExactly(int fd, void* buffer, std::size_t size, std::uint64_t offset, const fs::path& file) {
    std::size_t done = 0;
    while (done < size) {
        const auto got = platform::readAt(fd, static_cast<char*>(buffer) + done, size - done,
                                          static_cast<std::int64_t>(offset + done));
        if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read " + utf8(file));
        if (got == 0) throw DeltaAbandoned(utf8(file) + " ended before byte " + std::to_string(offset + size));
        done += static_cast<std::size_t>(got);
    }
}

// Decodes the block of chunk `place` from the range piece `fd` (whose byte 0
// is the stream's byte `base`) into `out`, which holds the chunk's length;
// false when the bits are not a block that decodes to exactly that many
// bytes.
bool decodeBlock(int fd, const fs::path& piece, std::uint64_t base, const core::ChunkPlace& place,
                 std::uint32_t bitLength, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> bits(place.lastByte - place.firstByte + 1);
    readExactly(fd, bits.data(), bits.size(), place.firstByte - base, piece);
    const std::uint64_t from = place.bitOffset - place.firstByte * 8;
    // The level only bounds the block's size: 9 takes every block.
    const std::vector<char> stream = bzip2::rewrapBlock(bits.data(), from, from + bitLength, '9');
    bzip2::BzDecompressor decompressor;
    bz_stream& bz = decompressor.stream();
    bz.next_in = const_cast<char*>(stream.data());
    bz.avail_in = static_cast<unsigned>(stream.size());
    bz.next_out = reinterpret_cast<char*>(out.data());
    bz.avail_out = static_cast<unsigned>(out.size());
    char spare = 0;
    for (;;) {
        const int result = BZ2_bzDecompress(&bz);
        if (result == BZ_STREAM_END) return bz.avail_out == 0 && bz.next_out != &spare + 1;
        if (result != BZ_OK) return false;
        if (bz.avail_out == 0) {
            if (bz.next_out == &spare + 1) return false;  // more bytes than the chunk has
            bz.next_out = &spare;
            bz.avail_out = 1;
        } else if (bz.avail_in == 0) {
            return false;
        }
    }
}

// The MD5 and SHA-256 of the new file, taken on a thread of their own while
// the worker reads, re-hashes, decodes and writes the next chunks: the
// whole-file digests cost as much as the rest of the assembly. At most
// `depth` chunks wait, so memory stays a few MiB.
class OverlappedDigests {
public:
    OverlappedDigests() {
        thread_.start(1, [this] { run(); });
    }
    ~OverlappedDigests() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    OverlappedDigests(const OverlappedDigests&) = delete;
    OverlappedDigests& operator=(const OverlappedDigests&) = delete;

    // Takes the next chunk of the file (swapped out of `chunk`).
    void add(std::vector<std::uint8_t>& chunk) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.size() < depth; });
        waiting_.push_back(std::move(chunk));
        if (!spare_.empty()) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
        changed_.notify_all();
    }
    // Once every chunk is added: whether the digests are the wanted ones.
    bool matches(const Digest& md5, const core::Sha256Digest& sha256) {
        std::unique_lock lock(mutex_);
        ended_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return done_; });
        return md5_ == md5 && sha256_ == sha256;
    }

private:
    static constexpr std::size_t depth = 4;

    void run() {
        Md5 md5;
        core::Sha256 sha;
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
            if (waiting_.empty()) break;
            std::vector<std::uint8_t> chunk = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.notify_all();
            lock.unlock();
            md5.update(chunk.data(), chunk.size());
            sha.update(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
            lock.lock();
            spare_.push_back(std::move(chunk));
        }
        md5_ = md5.finish();
        sha256_ = sha.finish();
        done_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> waiting_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool ended_ = false;
    bool done_ = false;
    Digest md5_{};
    core::Sha256Digest sha256_{};
    // Last: joined before the state it uses goes.
    platform::LowestPriorityThreads thread_;
};

}  // namespace

struct DeltaUpdater::Prepared {
    core::ChunkIndex index;
    std::vector<core::ChunkPlace> places;
    DeltaPlan plan;
    std::uint64_t indexBytes = 0;
};

DeltaUpdater::DeltaUpdater(ResilientDownload& downloads, Context context)
    : downloads_(downloads), context_(std::move(context)) {}

bool DeltaUpdater::worthTrying(const fs::path& target) {
    std::error_code error;
    const auto status = fs::symlink_status(target, error);
    if (error || !fs::is_regular_file(status)) return false;
    const auto bytes = fs::file_size(target, error);
    return !error && bytes >= core::contentCutFrom;
}

// The index's bytes, or nothing when there is none to use (logged).
std::optional<std::string> DeltaUpdater::fetchIndex(platform::HttpClient& client, const DeltaFile& file) {
    if (context_.unsigned_ == false && !file.listedIndex) return std::nullopt;  // published without one
    const std::uint64_t cap = file.listedIndex ? file.listedIndex->bytes : unsignedIndexMaxBytes;
    platform::SiblingTempFile stored(context_.clientDir / core::deltaPiecePrefix, std::nullopt,
                                     context_.temporaryOwner);
    CappedFile capped(stored.fd(), cap);
    try {
        downloads_.fetch(client, file.indexPath, capped);
    } catch (const platform::HttpProtocolError& error) {
        if (error.status() != 404) throw;
        platform::logLine(platform::LogLevel::Info, "no chunk index for " + file.path + ": " + error.what());
        return std::nullopt;
    }
    std::string bytes;
    std::vector<char> buffer(64 * 1024);
    const platform::FileDescriptor in = platform::openFile(stored.path(), platform::FileAccess::readRefusingLinks);
    for (;;) {
        const auto got =
            platform::readAt(in.get(), buffer.data(), buffer.size(), static_cast<std::int64_t>(bytes.size()));
        if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read " + utf8(stored.path()));
        if (got == 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    if (file.listedIndex) {
        core::Sha256 hash;
        hash.update(bytes);
        if (bytes.size() != file.listedIndex->bytes || hash.finishHex() != file.listedIndex->sha256)
            throw DeltaAbandoned("the chunk index of " + file.path + " is not the one its listing names");
    }
    return bytes;
}

std::optional<DeltaUpdater::Prepared> DeltaUpdater::prepare(platform::HttpClient& client, const DeltaFile& file) {
    if (downloads_.hosts().empty() || hostsWithoutRanges_.contains(downloads_.hosts().front())) return std::nullopt;
    const std::optional<std::string> bytes = fetchIndex(client, file);
    if (!bytes) return std::nullopt;
    auto parsed = core::parseChunkIndex(*bytes);
    if (const auto* refused = std::get_if<core::ChunkIndexRefusal>(&parsed))
        throw DeltaAbandoned("the chunk index of " + file.path + " is refused: " + refused->reason);
    Prepared prepared;
    prepared.index = std::move(std::get<core::ChunkIndex>(parsed));
    prepared.indexBytes = bytes->size();
    const core::ChunkIndex& index = prepared.index;
    if (index.fileMd5 != file.expected)
        throw DeltaAbandoned("the chunk index of " + file.path + " is for another file than the patch list's");
    if (const core::ManifestFile* listed = file.listedStream) {
        if (index.streamBytes != listed->bytes || hex(index.streamSha256) != listed->sha256 || !listed->unpackedBytes ||
            index.fileBytes != *listed->unpackedBytes)
            throw DeltaAbandoned("the chunk index of " + file.path + " is for another stream than the listed one");
    }
    prepared.places = core::chunkPlaces(index);
    const auto local = chunkLocalFile(file.target, context_.cancelled);
    prepared.plan = planDelta(index, prepared.places, local);
    return prepared;
}

std::optional<DeltaEstimate> DeltaUpdater::estimate(platform::HttpClient& client, const DeltaFile& file) {
    try {
        const auto prepared = prepare(client, file);
        if (!prepared) return std::nullopt;
        return DeltaEstimate{prepared->indexBytes, prepared->plan.fetchBytes, prepared->plan.ranges.size(),
                             prepared->index.streamBytes, prepared->plan.wholeFile};
    } catch (const DeltaAbandoned& abandoned) {
        warn(std::string(abandoned.what()) + "; it would be fetched whole");
        return std::nullopt;
    }
}

namespace {

// The fetched ranges of one file and the way to its chunks' blocks.
class Pieces {
public:
    Pieces(ResilientDownload& downloads, platform::HttpClient& client, const DeltaFile& file,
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
          streamTag_(hex(std::span(index.streamSha256).first(8))) {}

    static std::string prefixFor(const std::string& path) {
        Md5 md5;
        md5.update(path.data(), path.size());
        return std::string(core::deltaPiecePrefix) + digestText(md5.finish()) + "-";
    }
    fs::path pathOf(const FetchRange& range) const {
        return context_.clientDir / (prefixFor(file_.path) + streamTag_ + "-" + std::to_string(range.first) + "-" +
                                     std::to_string(range.last));
    }
    const std::string& streamTag() const { return streamTag_; }

    // The piece of `range`, fetched when no earlier run kept it. Its
    // chunks are checked as they are decoded.
    fs::path obtain(const FetchRange& range);
    // The piece of `range` once more after its chunks failed their hashes.
    // Throws DeltaAbandoned when they failed twice already.
    fs::path again(const FetchRange& range);

    // Decodes chunk `chunk` from the piece of `range` into `out`.
    bool decode(const fs::path& piece, const FetchRange& range, std::size_t chunk, std::vector<std::uint8_t>& out) {
        const platform::FileDescriptor in = platform::openFile(piece, platform::FileAccess::readRefusingLinks);
        out.resize(index_.chunks[chunk].plainLength);
        return decodeBlock(in.get(), piece, range.first, places_[chunk], index_.chunks[chunk].bitLength, out) &&
               core::chunkHashOf(out) == index_.chunks[chunk].hash;
    }

    std::uint64_t fetched() const { return fetched_; }
    bool rangeIgnored() const { return rangeIgnored_; }

private:
    fs::path fetch(const FetchRange& range);
    void fetchInto(platform::SiblingTempFile& temp, const FetchRange& range);

    ResilientDownload& downloads_;
    platform::HttpClient& client_;
    const DeltaFile& file_;
    const DeltaUpdater::Context& context_;
    const core::ChunkIndex& index_;
    const std::vector<core::ChunkPlace>& places_;
    const std::function<void(std::uint64_t, std::uint64_t)>& fetching_;
    std::uint64_t planned_;
    const WholeFetch& beginWhole_;
    std::string streamTag_;
    std::string validator_;
    std::uint64_t fetched_ = 0;
    bool rangeIgnored_ = false;
    // The whole-file fetch took a range's answer.
    bool wentWhole_ = false;
    // By the first byte of a range: the host that sent its piece, and how
    // often its chunks failed their hashes.
    std::map<std::uint64_t, std::string> senders_;
    std::map<std::uint64_t, int> failures_;
};

// Decodes the fetched chunks of a file on a few threads of their own, in
// order and at most `window` chunks ahead of the worker that writes them:
// the whole-stream path decodes on every core, so a delta of many changed
// chunks must not decode on one. A chunk that does not decode to its hash
// stops the decoding ahead; the worker then goes on by itself, fetching
// that range again.
class DecodeAhead {
public:
    struct Job {
        std::size_t chunk;
        const FetchRange* range;
        const fs::path* piece;
    };

    DecodeAhead(Pieces& pieces, std::vector<Job> jobs) : pieces_(pieces), jobs_(std::move(jobs)) {
        if (jobs_.empty()) return;
        const unsigned threads = std::min<unsigned>(4, platform::poolThreadCount(0));
        threads_.start(threads, [this] { run(); });
    }
    ~DecodeAhead() { stop(); }
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // The next fetched chunk, which must be `chunk`, into `out`; false once
    // a chunk failed (the caller decodes it and the rest itself).
    bool take(std::size_t chunk, std::vector<std::uint8_t>& out) {
        std::unique_lock lock(mutex_);
        if (stopped_ || taken_ >= jobs_.size() || jobs_[taken_].chunk != chunk) return false;
        changed_.wait(lock, [this] { return results_.contains(taken_) || stopped_; });
        const auto found = results_.find(taken_);
        if (found == results_.end() || !found->second.first) {
            lock.unlock();
            stop();
            return false;
        }
        out.swap(found->second.second);
        results_.erase(found);
        ++taken_;
        changed_.notify_all();
        return true;
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        threads_.join();
    }

private:
    static constexpr std::size_t window = 8;

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopped_ || claimed_ == jobs_.size() || claimed_ < taken_ + window; });
            if (stopped_ || claimed_ == jobs_.size()) return;
            const std::size_t job = claimed_++;
            lock.unlock();
            std::vector<std::uint8_t> bytes;
            bool good = false;
            try {
                good = pieces_.decode(*jobs_[job].piece, *jobs_[job].range, jobs_[job].chunk, bytes);
            } catch (...) {
                // The worker meets the failure again when it decodes the chunk itself.
            }
            lock.lock();
            results_[job] = {good, std::move(bytes)};
            changed_.notify_all();
        }
    }

    Pieces& pieces_;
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

// One range into `temp` from the first host still working, the client's
// events showing the file's range bytes so far.
void Pieces::fetchInto(platform::SiblingTempFile& temp, const FetchRange& range) {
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
            fetching_(fetched_ + static_cast<std::uint64_t>(at) - range.first, planned_);
        }
    };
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
        wentWhole_ = file.wentWhole();
        rangeIgnored_ = rangeIgnored_ || wentWhole_;
        throw;
    }
    if (file.wentWhole()) {
        rangeIgnored_ = true;
        throw DeltaAbandoned("its stream came whole from a host that ignores ranges");
    }
    fetched_ += range.bytes();
}

fs::path Pieces::obtain(const FetchRange& range) {
    const fs::path piece = pathOf(range);
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(piece, error)) && fs::file_size(piece, error) == range.bytes() && !error)
        return piece;
    return fetch(range);
}

fs::path Pieces::fetch(const FetchRange& range) {
    const fs::path piece = pathOf(range);
    for (;;) {
        if (context_.cancelled()) throw UnpackCancelled();
        if (downloads_.hosts().empty()) throw DeltaAbandoned("no download host left");
        const std::string host = downloads_.hosts().front();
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
            if (!refused) throw;
            platform::logCurrentException("delta range", utf8(file_.target), host + file_.streamPath);
            if (!downloads_.leaveLyingHost(host)) throw DeltaAbandoned(host + " refuses the range of its stream");
            continue;
        }
        temp.commit();
        senders_[range.first] = host;
        return piece;
    }
}

// Once more from the same host, then from the next one, then not at all.
fs::path Pieces::again(const FetchRange& range) {
    const fs::path piece = pathOf(range);
    const int failures = ++failures_[range.first];
    const std::string sender = senders_.contains(range.first) ? senders_[range.first] : std::string();
    warn("bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + " of " +
         (sender.empty() ? utf8(piece) + ", kept from an earlier run," : sender + file_.streamPath) +
         " fail their chunks' hashes");
    std::error_code error;
    fs::remove(piece, error);
    if (failures > 2 || (failures == 2 && (sender.empty() || !downloads_.leaveLyingHost(sender))))
        throw DeltaAbandoned("the chunks of " + file_.path + " keep failing their hashes");
    return fetch(range);
}

}  // namespace

std::optional<platform::SiblingTempFile> DeltaUpdater::patch(
    platform::HttpClient& client, const DeltaFile& file,
    const std::function<void(std::uint64_t, std::uint64_t)>& fetching, const WholeFetch& beginWhole) {
    const std::string host = downloads_.hosts().empty() ? std::string() : downloads_.hosts().front();
    try {
        const auto prepared = prepare(client, file);
        if (!prepared) return std::nullopt;
        const core::ChunkIndex& index = prepared->index;
        const DeltaPlan& plan = prepared->plan;
        if (plan.wholeFile) {
            platform::logLine(platform::LogLevel::Info, file.path + ": " + std::to_string(plan.fetchBytes) +
                                                            " of its " + std::to_string(index.streamBytes) +
                                                            " stream bytes changed; fetching it whole");
            dropPieces(file.path);
            return std::nullopt;
        }
        Pieces pieces(downloads_, client, file, context_, index, prepared->places, fetching, plan.fetchBytes,
                      beginWhole);
        dropPieces(file.path, pieces.streamTag());
        try {
            std::vector<fs::path> fetched;
            for (const FetchRange& range : plan.ranges) fetched.push_back(pieces.obtain(range));

            // The new file, chunk by chunk: at most one chunk in memory.
            platform::SiblingTempFile out(file.target, std::nullopt, context_.temporaryOwner);
            const platform::FileDescriptor old =
                platform::openFile(file.target, platform::FileAccess::readRefusingLinks);
            std::vector<DecodeAhead::Job> jobs;
            for (std::size_t r = 0; r < plan.ranges.size(); ++r)
                for (std::size_t c = plan.ranges[r].firstChunk; c < plan.ranges[r].endChunk; ++c)
                    if (!plan.localOffset[c]) jobs.push_back({c, &plan.ranges[r], &fetched[r]});
            DecodeAhead ahead(pieces, std::move(jobs));
            OverlappedDigests digests;
            std::vector<std::uint8_t> chunk;
            std::size_t range = 0;
            std::uint64_t written = 0;
            for (std::size_t i = 0; i < index.chunks.size(); ++i) {
                if (context_.cancelled()) throw UnpackCancelled();
                const std::uint32_t length = index.chunks[i].plainLength;
                if (context_.availableBytes(file.target.parent_path()) < freeSpaceReserve + length)
                    throw DiskSpaceLow("the disk of " + utf8(file.target) + " is close to full");
                if (plan.localOffset[i]) {
                    chunk.resize(length);
                    readExactly(old.get(), chunk.data(), length, *plan.localOffset[i], file.target);
                    if (core::chunkHashOf(chunk) != index.chunks[i].hash) {
                        warn(utf8(file.target) + " changed since it was read: fetching chunk " + std::to_string(i));
                        const FetchRange alone = rangeOfChunk(prepared->places, i);
                        fs::path piece = pieces.obtain(alone);
                        while (!pieces.decode(piece, alone, i, chunk)) piece = pieces.again(alone);
                    }
                } else {
                    while (plan.ranges[range].endChunk <= i) ++range;
                    if (!ahead.take(i, chunk))
                        while (!pieces.decode(fetched[range], plan.ranges[range], i, chunk))
                            fetched[range] = pieces.again(plan.ranges[range]);
                }
                out.write(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
                written += chunk.size();
                digests.add(chunk);
            }
            if (written != index.fileBytes || !digests.matches(file.expected, index.fileSha256))
                throw DeltaAbandoned("the file patched from " + file.path + "'s chunks is not the listed one");
            if (fetching) fetching(plan.fetchBytes, plan.fetchBytes);
            platform::logLine(platform::LogLevel::Info,
                              "patched " + utf8(file.target) + " by delta: " + std::to_string(pieces.fetched()) +
                                  " range bytes fetched of " + std::to_string(plan.fetchBytes) + " planned, " +
                                  std::to_string(prepared->indexBytes) + " index bytes, stream " +
                                  std::to_string(index.streamBytes));
            return out;
        } catch (...) {
            if (pieces.rangeIgnored() && !host.empty()) hostsWithoutRanges_.insert(host);
            throw;
        }
    } catch (const DeltaAbandoned& abandoned) {
        warn("no delta for " + utf8(file.target) + ": " + abandoned.what() + "; fetching it whole");
        return std::nullopt;
    }
}

namespace {

// Removes each range piece at the top of `clientDir` whose name `drop`
// picks. Logs what cannot be removed.
void removePieces(const fs::path& clientDir, const std::function<bool(const std::string&)>& drop) {
    std::error_code error;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(clientDir, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = utf8(it->path().filename());
        if (name.starts_with(core::deltaPiecePrefix) && drop(name)) doomed.push_back(it->path());
    }
    for (const fs::path& piece : doomed) {
        std::error_code removing;
        if (!fs::remove(piece, removing) && removing)
            platform::logFailure({"removing a delta piece", utf8(piece), {}, 0, removing.value(), removing.message()});
    }
}

}  // namespace

void DeltaUpdater::dropPieces(const std::string& path, const std::string& keepStream) const {
    const std::string prefix = Pieces::prefixFor(path);
    removePieces(context_.clientDir, [&](const std::string& name) {
        if (!name.starts_with(prefix)) return false;
        return keepStream.empty() || name.compare(prefix.size(), keepStream.size(), keepStream) != 0;
    });
}

void dropUnwantedDeltaPieces(const fs::path& clientDir, const std::vector<core::PatchEntry>& wanted) {
    std::set<std::string> prefixes;
    for (const core::PatchEntry& entry : wanted) prefixes.insert(Pieces::prefixFor(entry.path));
    removePieces(clientDir, [&](const std::string& name) {
        const auto dash = name.find('-', core::deltaPiecePrefix.size());
        return dash == std::string::npos || !prefixes.contains(name.substr(0, dash + 1));
    });
}

}  // namespace arvenhold::update
