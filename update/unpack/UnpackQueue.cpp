/*
 * Runs queued tasks on a set of threads, lowest place first. One mutex guards the map and the
 * state of the tasks, which go from waiting to taken to done. A single condition variable serves
 * both the threads looking for work and the callers waiting for a task to finish.
 */
#include "update/unpack/UnpackQueue.h"

#include "platform/LowestPriorityThreads.h"

#include <algorithm>

namespace arvenhold::update {

UnpackQueue::UnpackQueue() : UnpackQueue(platform::poolThreadCount(0, 2)) {}

UnpackQueue::UnpackQueue(unsigned threads) : threadCount_(platform::poolThreadCount(threads)) {}

UnpackQueue::~UnpackQueue() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    // Joined after the lock is released, because the threads need the mutex to see closing_.
    threads_.join();
}

void UnpackQueue::add(std::size_t place, std::shared_ptr<Task> task) {
    {
        std::lock_guard lock(mutex_);
        // Comes before the task is touched, so an exception here leaves it unqueued.
        if (!threads_.started()) startThreads();
        task->waiting_ = true;
        task->done_ = false;
        waiting_.emplace(place, std::move(task));
    }
    // Wakes everyone: a single wake-up could land on a caller waiting for done_ instead of an idle
    // thread.
    changed_.notify_all();
}

// Under the lock. A thread that cannot be made leaves those made so far.
void UnpackQueue::startThreads() {
    threads_.start(threadCount_, [this] { work(); });
}

bool UnpackQueue::withdrawOrWait(const std::shared_ptr<Task>& task) {
    std::unique_lock lock(mutex_);
    if (task->waiting_) {
        const auto found =
            std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& entry) { return entry.second == task; });
        waiting_.erase(found);
        task->waiting_ = false;
        return true;
    }
    changed_.wait(lock, [&] { return task->done_; });
    return false;
}

void UnpackQueue::wait(const Task& task) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return task.done_; });
}

// Thread body: the first waiting task after another until the queue goes.
void UnpackQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
        if (closing_) return;
        // This reference keeps the task alive while it runs without the lock.
        const std::shared_ptr<Task> task = std::move(waiting_.begin()->second);
        waiting_.erase(waiting_.begin());
        task->waiting_ = false;
        lock.unlock();
        task->run_();
        lock.lock();
        task->done_ = true;
        changed_.notify_all();
    }
}

}  // namespace arvenhold::update
