#include "platform/RunOwner.h"

namespace arvenhold::platform {

RunOwner::~RunOwner() { cancel(); }

bool RunOwner::start(std::unique_ptr<WorkerThread> worker, std::function<void()> ended) {
    if (running_) return false;
    ended_.reset();
    WorkerThread* started = worker.get();
    started->OnTerminate = [this, started, ended = std::move(ended)] { release(started, ended); };
    running_ = std::move(worker);
    try {
        started->Start();
    } catch (...) {
        running_.reset();
        throw;
    }
    return true;
}

// Only the worker that ends is released: an end handler of any other worker
// changes nothing.
void RunOwner::release(WorkerThread* worker, const std::function<void()>& ended) {
    if (running_.get() != worker) return;
    ended_ = std::move(running_);
    if (ended) ended();
}

void RunOwner::cancel() {
    if (!running_) return;
    WorkerThread* worker = running_.get();
    worker->Terminate();
    worker->WaitFor();
}

}  // namespace arvenhold::platform
