#include "update/StreamRemovals.h"

#include "platform/Log.h"
#include "update/transfer/FileSystemFailure.h"

#include <system_error>
#include <utility>

namespace arvenhold::update {
namespace {

// Removals queued at most; the oldest has run long before another one
// waits for it (the queue takes lower places first).
constexpr std::size_t mostPending = 256;

void removeLogged(const std::filesystem::path& aside) noexcept {
    try {
        std::error_code error;
        std::filesystem::remove(aside, error);
        if (error) logFileSystemFailure("remove an unpacked stream", aside, error);
    } catch (...) {
        // Only logging can throw here (out of memory); the next run removes
        // the temporary.
    }
}

}  // namespace

void StreamRemovals::add(std::filesystem::path aside, std::size_t place) {
    if (aside.empty()) return;
    auto task = std::make_shared<UnpackQueue::Task>([aside] { removeLogged(aside); });
    try {
        queue_.add(place, task);
    } catch (...) {
        platform::logCurrentException("queue the removal of an unpacked stream", aside.string());
        removeLogged(aside);
        return;
    }
    pending_.push_back(std::move(task));
    while (pending_.size() > mostPending) {
        queue_.wait(*pending_.front());
        pending_.pop_front();
    }
}

void StreamRemovals::waitAll() {
    for (const auto& task : pending_) queue_.wait(*task);
    pending_.clear();
}

}  // namespace arvenhold::update
