#pragma once

#include "core/SettingsStore.h"
#include "core/TrustedRelease.h"
#include "platform/DirectoryLock.h"
#include "platform/SiblingTempFile.h"
#include "update/unpack/InstallBatch.h"
#include "platform/WorkerHttp.h"
#include "platform/WorkerThread.h"
#include "update/FileScan.h"
#include "update/unpack/FollowingUnpack.h"
#include "update/StreamRemovals.h"
#include "update/unpack/UnpackQueue.h"
#include "update/unpack/GrowingStream.h"
#include "update/LocalDateTime.h"
#include "update/delta/DeltaUpdate.h"
#include "update/transfer/DiskBoundStreamFile.h"
#include "update/transfer/PartialStream.h"
#include "update/unpack/FollowedStreamFile.h"
#include "update/transfer/ResilientDownload.h"
#include "core/TextList.h"
#include "update/UpdateObserver.h"
#include "update/UpdateRunSettings.h"
#include "core/Md5.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace arvenhold::update {

// How an update run ended.
enum class UpdateOutcome {
    UpToDate,   // nothing to fetch
    Updated,    // every outdated file was fetched and installed
    Cancelled,  // a cancel ended it
    Failed,     // the general error, a file that could not be installed, a patch
                // list that could not be fetched, or another run holding the folder
};

// The worker of one update run: fetches the server's patch list and the
// custom lists, scans the client directory, fetches, unpacks and verifies
// every outdated file. Each file's stream is unpacked on the run's
// UnpackQueue while it downloads and after, so that the worker fetches the
// next files meanwhile, running ahead of the unpacks by at most the run's
// window (UpdateRunSettings::window); the files are settled (installed or
// failed, one step of the total bar each) in list order. It works only with the settings it is given and
// reports through `UpdateObserver`, every event on the main thread. Its
// owner (platform::RunOwner) starts it, cancels it with Terminate() (which
// also ends the transfer under way) and destroys it once it has finished.
//
// Its definitions are kept by what they do: the run and its files in
// flight (ThreadManager.cpp), trust and list fetching (RunListFetching.cpp),
// the delta step and the dry run's plan (RunDeltaSteps.cpp), the progress
// events, the last update's time stamp and the waited window steps
// (RunWindowSteps.cpp).
//
// `store` (may be null) receives the time of every finished transfer as
// "Settings"/"lastUpdateN" for servers 1 to 4; it is written from the worker
// thread and must serialise its own operations.
class ThreadForDownLoad final : public platform::WorkerThread {
public:
    ThreadForDownLoad(platform::MainThread& mainThread, UpdateRunSettings settings, UpdateObserver& observer,
                      core::SettingsStore* store);
    ~ThreadForDownLoad() override;

    // The moment of a finished transfer and its text for "lastUpdateN".
    // Set before Start().
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
    std::function<std::string(std::chrono::system_clock::time_point)> dateTimeText = localDateTimeText;

    // How the run ended; read once the worker has finished.
    UpdateOutcome outcome() const { return outcome_; }

    // How the unpack of a fetched stream ended.
    enum class Unpacked { installed, failed, damaged, cancelled };

    platform::WorkerHttp http;
    std::int32_t currentFiles = 0;
    std::int32_t totalFiles = 0;

protected:
    void Execute() override;
    void updateFiles();
    void createHttp();
    void checkFiles();
    void httpWorkBegin(std::int64_t announced);
    void httpWork(std::int64_t received);
    void httpWorkEnd();

    core::TextList listF;
    std::vector<core::PatchEntry> ListWithUpdate;
    core::TextList ListWithNormalF;
    core::TextList ListWithCriticalF;
    core::TextList ListWithCustom1;
    core::TextList ListWithCustom2;
    core::TextList ListWithCustom3;
    core::TextList ListWithCustomFiles;
    // Written by the worker, read by the posted progress event.
    std::atomic<std::int64_t> fileprogressV{0};
    std::atomic<std::int64_t> fileprogressM{0};

private:
    void fetchLists();
    std::string fetchText(const std::string& url);
    // Signed runs: fetches one custom list into `list`; false, logged, when
    // that failed. Throws only when the run was cancelled.
    bool fetchCustomListOfSignedRun(const std::string& url, core::TextList& list);
    // The files whose kept partial streams stay once the run knows its list.
    std::vector<core::PatchEntry> streamsStillWanted() const;
    // One outdated file between the start of its download and its install.
    struct FileInFlight {
        core::PatchEntry entry;
        std::size_t place = 0;  // in ListWithUpdate
        std::filesystem::path target;
        std::string url;
        Digest expected{};
        // The file's stream, kept across runs, while it downloads and is
        // unpacked.
        std::optional<PartialStream> download;
        std::shared_ptr<GrowingStream> stream;
        std::int64_t streamBytes = 0;  // once downloaded
        // The host that sent the whole stream in one answer, if one did.
        std::string soleSender;
        // The unpack of a file that downloaded; null when the file failed
        // before (an entry out of bounds, a failed download).
        std::unique_ptr<FollowingUnpack> unpack;
        // The file was patched by delta and waits in the install batch.
        bool patchedByDelta = false;
        // The status line shows the file as being downloaded.
        bool downloadShown = false;
    };

    // Whether the next download must wait for the oldest file to settle.
    bool windowFull() const;

    // Only an entry that names a file inside the client directory and
    // carries a well-formed digest is fetched; its unpack, queued at `place`,
    // follows the download. A failure is logged.
    FileInFlight fetchFile(const core::PatchEntry& entry, std::size_t place);
    // Fetches the stream of `file` into its partial stream, continuing what
    // an earlier run or attempt kept, while a new unpack follows it;
    // `announce` shows the file on the status line (its "Download : " text
    // once only, also after a delta that gave up). On failure the unpack is
    // ended, file.unpack is null and the partial stream stays for a later
    // run.
    void download(FileInFlight& file, bool announce);
    // The stream files of one whole-file fetch, from the partial stream out.
    struct WholeFetchFiles {
        std::optional<FollowedStreamFile> followed;
        std::optional<DiskBoundStreamFile> bounded;
    };
    // The parts of download(): the partial stream and the unpack that
    // follows it, set up in `files` (the stream file to fetch into is
    // returned); the stream once fetched; a failure of the fetch, inside its
    // catch block.
    StreamFile& beginWholeFetch(FileInFlight& file, bool announce, WholeFetchFiles& files);
    void endWholeFetch(FileInFlight& file, bool announce);
    void wholeFetchFailed(FileInFlight& file);
    // A large file with an old copy and a chunk index: patches it from the
    // chunks the old copy holds and adds it to the batch to install. False
    // when the file is to be fetched whole (it then shows as being
    // downloaded already); a cancel or a full disk fails the file. A host
    // that answers a range with the whole stream has that answer taken as
    // the file's whole-file fetch (checked and unpacked as download() does).
    bool patchByDelta(FileInFlight& file);
    // A dry run: reports what fetching `entry` would cost.
    void planFetch(const core::PatchEntry& entry);
    // The delta's view of `file`; on a signed run with its listings.
    DeltaFile deltaFileOf(const core::PatchEntry& entry, const std::filesystem::path& target,
                          const Digest& expected) const;
    // Waits for the unpack of `file` and, when its content matches, adds the
    // new file to the batch to install. The stream goes to removals_, except
    // after a cancel (the next run goes on with it).
    Unpacked finishUnpack(FileInFlight& file);
    // Waits for the oldest file in flight and adds its verified new file to
    // the batch to install (a stream found damaged is fetched once more from
    // byte 0 first), or counts it failed; one step of the total bar.
    void settleOldest();
    // After a cancel or a failure of the run: ends the unpacks in flight;
    // none of their files is installed, their streams stay for a later run.
    void dropInFlight();
    void finishRun();
    // Keeps `download` for a later run, unless the disk of the client folder
    // has less than its reserve free.
    void keepForLaterRun(PartialStream& download);
    // One run per client directory at a time: takes the directory's lock
    // (platform::DirectoryBusy when another run holds it) and, under it,
    // removes the temporaries that earlier runs left behind.
    void lockDirectory();
    // Ends the run with `event` on the status line.
    void closeWith(void (UpdateObserver::*event)());
    // A signed run: believes the release manifest only after every check.
    void establishTrust();
    // Inside the catch block of a refused release: logs it and ends the run,
    // with the expired text or the general error.
    void closeRefused(const core::TrustRefused& refused);
    // Inside a catch block of fetchLists: logs and shows the list error.
    void showListError(const std::string& url);
    void releaseResources();
    void storeLastUpdateTime();
    // Runs `event` on the main thread and waits for it, as show() does.
    void report(void (UpdateObserver::*event)());
    // Every change of the window: runs the changes still due and then
    // `changes` (may be empty) on the main thread, and waits for them.
    void show(const std::function<void()>& changes);
    // Shows the changes still due; called before the worker waits for an
    // unpack or the disk, so that the window never lags behind a wait.
    void showDue();
    void showDueChanges();
    void postTransferProgress();

    const UpdateRunSettings run_;
    UpdateObserver& observer_;
    core::SettingsStore* store_;
    std::chrono::system_clock::time_point today;
    int failedFiles_ = 0;
    bool patchListFetched_ = false;
    std::optional<platform::DirectoryLock> directoryLock_;
    // The threads that unpack the files in flight.
    UnpackQueue unpackQueue_;
    // The streams of settled files being removed on those threads. After
    // unpackQueue_: gone before it.
    StreamRemovals removals_{unpackQueue_};
    // Files fetched but not settled yet, in list order. After unpackQueue_:
    // gone before it.
    std::deque<FileInFlight> inFlight_;
    // Verified files waiting for one flush and their renames.
    InstallBatch installs_;
    UpdateOutcome outcome_ = UpdateOutcome::Failed;
    // The release manifest of a signed run once believed; the patch list and
    // the streams are then fetched by hash and checked against it (the
    // streams through downloads_, from the download hosts' roots).
    std::optional<core::TrustedRelease> trusted_;
    std::atomic<bool> fileProgressPosted_{false};
    // Inside a file's transfer, where a complete body leaves its file bar
    // reset due for the step of the file's next text.
    bool fileTransfer_ = false;
    // Changes of the window made by the worker that are shown, in order, with
    // its next step instead of a step of their own: the file bar's reset at
    // the end of a file's complete transfer and a settled file's steps.
    std::vector<std::function<void()>> dueChanges_;
    // The run's hosts, retries and resumes, from file to file: the patch
    // list folder of each host, or each host's root in a signed run.
    ResilientDownload downloads_;
    // The run's delta updates, over downloads_.
    DeltaUpdater deltas_;

    // Last: gone before anything it touches.
    std::stop_callback<std::function<void()>> disconnectOnStop_;
};

}  // namespace arvenhold::update
