// ThreadForDownLoad, how its progress reaches the window: the transfer
// events of its HTTP client (and the time stamp each finished transfer
// stores) and the waited steps on the main thread that carry every change,
// with the changes kept due for the next step. Each function says which
// thread runs it; a step that throws on the main thread is rethrown on the
// worker by Synchronize().
#include "update/ThreadManager.h"

#include "core/ServerList.h"
#include "platform/Log.h"

namespace arvenhold::update {

void ThreadForDownLoad::httpWorkBegin(std::int64_t announced) {
    fileprogressM = announced;
    fileprogressV = 0;
    report(&UpdateObserver::fileProgressReset);
}

// Runs for every block received, so the event is posted without waiting; one
// posted event at a time shows the latest count when it runs.
void ThreadForDownLoad::httpWork(std::int64_t received) {
    fileprogressV = received;
    if (fileProgressPosted_.exchange(true)) return;
    mainThread().post([this] { postTransferProgress(); });
}

// Main thread (posted by httpWork).
void ThreadForDownLoad::postTransferProgress() {
    fileProgressPosted_ = false;
    observer_.transferProgress(fileprogressV, fileprogressM);
}

void ThreadForDownLoad::httpWorkEnd() {
    today = clock();
    storeLastUpdateTime();
    // A file's whole stream has arrived: the reset is shown with the worker's
    // next step, the file's "Updating : " text, which saves the worker a wait
    // for every file.
    if (fileTransfer_ && fileprogressM > 0 && fileprogressV == fileprogressM)
        dueChanges_.push_back([this] { observer_.fileProgressReset(); });
    else
        report(&UpdateObserver::fileProgressReset);
}

void ThreadForDownLoad::storeLastUpdateTime() {
    if (!core::isServerNumber(run_.serverNum) || !store_ || run_.dryRun) return;
    const std::string key = "lastUpdate" + std::to_string(run_.serverNum);
    try {
        store_->WriteString("Settings", key, dateTimeText(today));
    } catch (...) {
        // A store that cannot be written only loses the time stamp.
        platform::logCurrentException("storing the last update time", "Settings/" + key, {});
    }
}

void ThreadForDownLoad::report(void (UpdateObserver::*event)()) {
    show([this, event] { (observer_.*event)(); });
}

void ThreadForDownLoad::show(const std::function<void()>& changes) {
    Synchronize([this, &changes] {
        showDueChanges();
        if (changes) changes();
    });
}

void ThreadForDownLoad::showDue() {
    if (!dueChanges_.empty()) show({});
}

// Main thread, inside a step the worker waits for. The list is emptied
// first, so that a change that throws is not shown again.
void ThreadForDownLoad::showDueChanges() {
    const std::vector<std::function<void()>> due = std::move(dueChanges_);
    dueChanges_.clear();
    for (const auto& change : due) change();
}

}  // namespace arvenhold::update
