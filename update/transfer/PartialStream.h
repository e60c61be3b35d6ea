#pragma once

#include "core/PatchEntry.h"
#include "platform/FileDescriptor.h"
#include "update/transfer/StreamFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace arvenhold::update {

// What the record beside a partial stream says: which listed file and
// digest the stream is for, where its bytes came from, the stream's
// validator and how many of its first bytes are on the disk for good.
struct PartialRecord {
    std::string file;
    std::string digest;
    std::string url;
    std::string validator;
    std::int64_t bytes = 0;

    bool operator==(const PartialRecord&) const = default;
};

// The record as its file holds it, and back; any thread. parseRecord gives
// nothing for a text that is not a whole record.
std::string recordText(const PartialRecord& record);
std::optional<PartialRecord> parseRecord(const std::string& text);

// The stream of one listed file as it is fetched into the top of the client
// directory, kept from one run to the next so that a run that ended early
// (cancelled, killed, a power cut) costs the next one only the bytes of the
// last piece that was not yet durable.
//
// The stream is core::partialStreamPrefix + 32 hex digits of the listed
// path; its record has the same name + core::partialRecordSuffix. Each time
// a piece of `pieceBytes` is complete, the stream is flushed first and the
// record replaced atomically after, so the record never claims a byte the
// disk does not hold. A record is written only once a stream reaches its
// first piece: small files cost no flush. A stream without a record is of
// no use and is dropped. A stream whose host gives no validator is recorded
// too: its content is checked once fetched.
//
// Worker thread only, under the client directory's lock. Failures of the
// disk throw std::system_error.
class PartialStream final : public StreamFile {
public:
    // Opens the stream kept for `entry` when its record names the same file
    // and digest and the stream holds the recorded bytes; otherwise starts
    // it empty (dropping what was kept). Every temporary it makes (a record
    // being replaced, the stream set aside) carries `temporaryOwner` in its
    // name: the lock identity of the client folder (update/RunTemporary.h).
    PartialStream(const std::filesystem::path& clientDir, const core::PatchEntry& entry, std::int64_t pieceBytes,
                  std::string temporaryOwner = {});

    int fd() const override { return file_.get(); }
    platform::HttpRange held() const override;
    void answerBegins(const std::string& url, std::int64_t from, const std::string& validator) override;
    void written(std::int64_t bytes) override;
    // The stream of a listed file: its unpacked content is checked against
    // the listed digest.
    bool checkedOnceFetched() const override { return true; }

    const std::filesystem::path& path() const { return path_; }
    // The whole stream is written: its file is closed (a run may hold many
    // finished streams) and stays until discard(), keepForLaterRun() or
    // setAside().
    void close() { file_ = platform::FileDescriptor(); }
    // Removes the stream and its record: its file was unpacked, or the
    // stream proved useless. Logs a file that cannot be removed.
    void discard();
    // Leaves the stream for a later run when a piece of it is recorded, and
    // removes it otherwise.
    void keepForLaterRun();
    // The stream is done with: removes the record and renames the stream to
    // a run temporary beside it, which the caller removes later (or the next
    // run of this folder, after a crash), and returns that name. Removing a
    // stream can wait for the disk, renaming it does not. When the rename
    // fails, removes the stream at once and returns an empty path. Logs what
    // fails.
    std::filesystem::path setAside();

private:
    void forgetRecord();

    std::filesystem::path path_;
    std::filesystem::path recordPath_;
    std::int64_t pieceBytes_;
    std::string temporaryOwner_;
    PartialRecord record_;
    // Whether the bytes being written belong to the recorded version.
    bool recording_ = true;
    platform::FileDescriptor file_;
};

// Where the stream of a listed file lies (its record: the same name +
// core::partialRecordSuffix). Any thread.
std::filesystem::path partialStreamPath(const std::filesystem::path& clientDir, const std::string& file);

// Worker thread, under the directory lock, once the run knows what it
// fetches: removes each partial stream whose record does not name a file
// of `wanted` with the same digest, each stream without a record and each
// record without its stream. Returns how many files were removed; a file
// that cannot be removed is logged and left.
int dropUnwantedPartialStreams(const std::filesystem::path& clientDir, const std::vector<core::PatchEntry>& wanted);

}  // namespace arvenhold::update
