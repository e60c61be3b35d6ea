// DeltaUpdater's methods: the chunk index fetched and checked, the plan
// made, the pieces fetched (RangePieces.h) and the new file assembled from
// local and fetched chunks (ChunkBlocks.h, DecodeAhead.h,
// OverlappedDigests.h).
#include "update/delta/DeltaUpdate.h"

#include "core/ChunkIndex.h"
#include "core/ContentChunker.h"
#include "core/Ed25519.h"
#include "core/ReservedNames.h"
#include "core/Sha256.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/Utf8Path.h"
#include "update/delta/ChunkBlocks.h"
#include "update/delta/DecodeAhead.h"
#include "update/delta/DeltaErrors.h"
#include "update/delta/OverlappedDigests.h"
#include "update/delta/RangeFiles.h"
#include "update/delta/RangePieces.h"
#include "update/unpack/UnpackError.h"

#include <cerrno>
#include <system_error>
#include <utility>
#include <variant>

namespace arvenhold::update {
namespace fs = std::filesystem;
namespace {

std::string utf8(const fs::path& path) { return platform::utf8FromPath(path); }

void warn(const std::string& text) { platform::logLine(platform::LogLevel::Warning, text); }

// The longest index an unsigned run reads: a file of 85 GiB in chunks of
// 256 KiB. A signed run reads no more than the index's listing.
constexpr std::uint64_t unsignedIndexMaxBytes = std::uint64_t{8} << 20;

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
        if (index.streamBytes != listed->bytes ||
            core::lowerHex(index.streamSha256.data(), index.streamSha256.size()) != listed->sha256 ||
            !listed->unpackedBytes || index.fileBytes != *listed->unpackedBytes)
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
        RangePieces pieces(downloads_, client, file, context_, index, prepared->places, fetching, plan.fetchBytes,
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

void DeltaUpdater::dropPieces(const std::string& path, const std::string& keepStream) const {
    const std::string prefix = RangePieces::prefixFor(path);
    removeRangePieces(context_.clientDir, [&](const std::string& name) {
        if (!name.starts_with(prefix)) return false;
        return keepStream.empty() || name.compare(prefix.size(), keepStream.size(), keepStream) != 0;
    });
}

void dropUnwantedDeltaPieces(const fs::path& clientDir, const std::vector<core::PatchEntry>& wanted) {
    std::set<std::string> prefixes;
    for (const core::PatchEntry& entry : wanted) prefixes.insert(RangePieces::prefixFor(entry.path));
    removeRangePieces(clientDir, [&](const std::string& name) {
        const auto dash = name.find('-', core::deltaPiecePrefix.size());
        return dash == std::string::npos || !prefixes.contains(name.substr(0, dash + 1));
    });
}

}  // namespace arvenhold::update
