/*
 * Keeps a half-fetched stream usable across runs by pairing it with a small text record of how
 * many bytes are durable and which version they belong to. The constructor either adopts a
 * matching pair or starts an empty stream; answers then decide whether new bytes extend the
 * recorded version, and byte counts move the record forward one piece at a time. Once fetching
 * ends, the owner discards the stream, sets it aside or keeps it. A separate sweep of the client
 * directory removes streams and records that no longer match the wanted list.
 */
#include "update/transfer/PartialStream.h"

#include "core/ReservedNames.h"
#include "platform/AtomicFile.h"
#include "platform/DiskFlush.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "platform/SiblingTempFile.h"
#include "update/transfer/FileSystemFailure.h"

#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace arvenhold::update {
namespace fs = std::filesystem;
namespace {

// Must match a record's first line exactly: changing it makes existing records unreadable, so
// their streams start over.
constexpr std::string_view recordHeading = "arvenhold partial stream 1";
// A record is a few short lines; anything longer is not one.
constexpr std::size_t longestRecord = 64 << 10;

fs::path recordPathOf(const fs::path& stream) {
    fs::path record = stream;
    // Appends to the file name itself; the / operator would make a path below the stream.
    record += std::string(core::partialRecordSuffix);
    return record;
}

std::optional<PartialRecord> readRecord(const fs::path& path) {
    std::error_code error;
    // The status is that of the path itself, so a symbolic link is refused. A failed size query
    // yields the largest value and is refused too.
    if (!fs::is_regular_file(fs::symlink_status(path, error)) || fs::file_size(path, error) > longestRecord)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return std::nullopt;
    return parseRecord(text.str());
}

bool removeLogged(const fs::path& file) {
    std::error_code error;
    // A file that is already gone gives false without an error, so nothing is logged.
    const bool removed = fs::remove(file, error);
    if (error) logFileSystemFailure("remove a partial stream", file, error);
    return removed;
}

// Whether the stream `name` holds a part of a file the run still fetches,
// with the digest it is listed with now.
bool isWanted(const fs::path& clientDir, const std::string& name,
              const std::map<std::string, core::PatchEntry>& wanted) {
    const auto entry = wanted.find(name);
    if (entry == wanted.end()) return false;
    const fs::path stream = clientDir / name;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(stream, error))) return false;
    const auto record = readRecord(recordPathOf(stream));
    // The digest matters as well as the path: a file listed with new content cannot use the old
    // stream.
    return record && record->file == entry->second.path && record->digest == entry->second.digest;
}

}  // namespace

std::string recordText(const PartialRecord& record) {
    // parseRecord reads the fields in exactly this order, so the two must change together.
    return std::string(recordHeading) + "\nfile=" + record.file + "\ndigest=" + record.digest + "\nurl=" + record.url +
           "\nvalidator=" + record.validator + "\nbytes=" + std::to_string(record.bytes) + "\n";
}

std::optional<PartialRecord> parseRecord(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != recordHeading) return std::nullopt;
    PartialRecord record;
    std::string bytes;
    for (auto [key, value] : {std::pair<const char*, std::string*>{"file=", &record.file},
                              {"digest=", &record.digest},
                              {"url=", &record.url},
                              {"validator=", &record.validator},
                              {"bytes=", &bytes}}) {
        if (!std::getline(lines, line) || !line.starts_with(key)) return std::nullopt;
        *value = line.substr(std::string_view(key).size());
    }
    // At most 18 digits keeps the value below 10^18, which fits 64 signed bits, so stoll cannot
    // overflow.
    if (bytes.empty() || bytes.size() > 18 || bytes.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    record.bytes = std::stoll(bytes);
    if (lines.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return record;
}

fs::path partialStreamPath(const fs::path& clientDir, const std::string& file) {
    // The name depends on the listed path alone, so a changed file finds its old stream here and
    // the recorded digest tells them apart.
    return clientDir / core::keptNameFor(core::partialStreamPrefix, file);
}

PartialStream::PartialStream(const fs::path& clientDir, const core::PatchEntry& entry, std::int64_t pieceBytes,
                             std::string temporaryOwner)
    : path_(partialStreamPath(clientDir, entry.path)),
      recordPath_(recordPathOf(path_)),
      pieceBytes_(pieceBytes),
      temporaryOwner_(std::move(temporaryOwner)) {
    record_.file = entry.path;
    record_.digest = entry.digest;
    const auto kept = readRecord(recordPath_);
    std::error_code error;
    // The stream may be longer than its record says: stopped at 5 MiB with 4 MiB recorded, it
    // continues from 4 MiB. A shorter one has lost recorded bytes and is not used.
    const bool holdsKept = kept && kept->file == entry.path && kept->digest == entry.digest &&
                           fs::is_regular_file(fs::symlink_status(path_, error)) &&
                           static_cast<std::int64_t>(fs::file_size(path_, error)) >= kept->bytes && !error;
    if (holdsKept) {
        record_ = *kept;
        file_ = platform::openFile(path_, platform::FileAccess::readWrite);
        platform::logLine(platform::LogLevel::Info, "continuing " + entry.path + " from byte " +
                                                        std::to_string(record_.bytes) +
                                                        " kept by an earlier run from " + record_.url);
        return;
    }
    // The record goes before the stream, so a stop in between leaves no record that vouches for a
    // missing or new stream.
    if (kept) forgetRecord();
    // A new file, never one that a link put in its place.
    fs::remove(path_);
    file_ = platform::openFile(path_, platform::FileAccess::createNew, 0644);
}

platform::HttpRange PartialStream::held() const {
    if (record_.bytes == 0) return {};
    return {record_.bytes, record_.validator};
}

// Bytes of the recorded version go on being recorded. Anything else (the
// stream from its start, or another version after the bytes held) makes
// the record wrong, so it goes before the first new byte is written.
void PartialStream::answerBegins(const std::string& url, std::int64_t from, const std::string& validator) {
    record_.url = url;
    // The start may lie past the recorded bytes when a retry resumes before a piece is complete;
    // recording then stays as it was.
    if (from > 0 && validator == record_.validator) return;
    if (record_.bytes > 0) forgetRecord();
    record_.bytes = 0;
    record_.validator = validator;
    // Another version from byte 4 MiB on leaves a mixed file, so nothing is recorded until an
    // answer starts at 0.
    recording_ = from == 0;
}

void PartialStream::written(std::int64_t bytes) {
    // Measured from the last recorded count: with 2 MiB pieces and a record at 2.5 MiB, the next
    // comes at 4.5 MiB or later.
    if (!recording_ || bytes - record_.bytes < pieceBytes_) return;
    platform::flushToDisk({file_.get()});
    const PartialRecord durable = [&] {
        PartialRecord next = record_;
        next.bytes = bytes;
        return next;
    }();
    platform::writeFileAtomically(recordPath_, recordText(durable), 0644, temporaryOwner_);
    // Updated last, so that a failed flush or write leaves the count in memory at what the record
    // on disk says.
    record_ = durable;
}

void PartialStream::discard() {
    // Closed before removal, because a deleted file that is still open can go on taking up disk
    // space.
    file_ = platform::FileDescriptor();
    removeLogged(recordPath_);
    removeLogged(path_);
}

fs::path PartialStream::setAside() {
    file_ = platform::FileDescriptor();
    // Without its record, a stream left behind by a stop before the rename is not continued by a
    // later run.
    removeLogged(recordPath_);
    fs::path aside = platform::unusedSiblingTemporaryName(path_, temporaryOwner_);
    std::error_code error;
    fs::rename(path_, aside, error);
    if (!error) return aside;
    logFileSystemFailure("set a partial stream aside", path_, error);
    removeLogged(path_);
    return {};
}

void PartialStream::keepForLaterRun() {
    // No flush is needed to keep the stream: the record counts only bytes flushed before it was
    // written, and a later run ignores the rest.
    if (record_.bytes == 0) return discard();
    file_ = platform::FileDescriptor();
}

void PartialStream::forgetRecord() {
    // Throws on failure, unlike removeLogged: writing on beside a stale record would let it vouch
    // for the wrong bytes.
    fs::remove(recordPath_);
    record_.bytes = 0;
}

int dropUnwantedPartialStreams(const fs::path& clientDir, const std::vector<core::PatchEntry>& wanted) {
    std::map<std::string, core::PatchEntry> byName;
    // Keyed by stream file name, since the directory scan sees names and cannot get the listed
    // path back from them.
    for (const auto& entry : wanted) byName[partialStreamPath(clientDir, entry.path).filename().string()] = entry;
    std::vector<fs::path> unwanted;
    std::error_code error;
    // Files are only collected here and removed after the loop, so the directory does not change
    // under the iterator. A scan that fails midway still has its finds removed.
    for (fs::directory_iterator it(clientDir, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with(core::partialStreamPrefix)) continue;
        // A record is judged by its stream's name, so both files of a pair get the same verdict.
        if (name.ends_with(core::partialRecordSuffix)) name.resize(name.size() - core::partialRecordSuffix.size());
        if (!isWanted(clientDir, name, byName)) unwanted.push_back(it->path());
    }
    if (error) logFileSystemFailure("look for partial streams", clientDir, error);
    int removed = 0;
    for (const auto& file : unwanted) removed += removeLogged(file) ? 1 : 0;
    if (removed > 0)
        platform::logLine(platform::LogLevel::Info, "removed " + std::to_string(removed) +
                                                        " partial stream files that the patch list no longer wants");
    return removed;
}

}  // namespace arvenhold::update
