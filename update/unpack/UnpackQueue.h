#pragma once

#include "platform/LowestPriorityThreads.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace arvenhold::update {

// The threads that unpack a run's files, at the lowest scheduling priority,
// and the files waiting for one. A free thread takes the waiting file that
// comes first in the list, so the oldest file of a run is always being
// unpacked however far its download has run ahead, and no more files are
// unpacked at once (each with its decoder's memory) than there are threads.
//
// Any thread may call. The threads start with the first task; the queue's
// owner must have withdrawn or waited for every task before destroying it.
class UnpackQueue {
public:
    // One thread per core, at least two: while the worker waits for the
    // oldest file, newer ones unpack beside it.
    UnpackQueue();
    explicit UnpackQueue(unsigned threads);
    ~UnpackQueue();
    UnpackQueue(const UnpackQueue&) = delete;
    UnpackQueue& operator=(const UnpackQueue&) = delete;

    // A task and whether it is still waiting, taken or done; the task runs
    // once on one of the threads and must not throw.
    class Task {
    public:
        explicit Task(std::function<void()> run) : run_(std::move(run)) {}

    private:
        friend class UnpackQueue;
        std::function<void()> run_;
        bool waiting_ = false;
        bool done_ = false;
    };

    // Queues `task` at `place` (its file's place in the list; lower places
    // are taken first, equal ones in the order they came). Throws
    // std::system_error when no thread can be made.
    void add(std::size_t place, std::shared_ptr<Task> task);
    // Takes `task` off the queue when no thread has taken it yet: true when
    // it will never run. Otherwise waits until it has run and returns false.
    bool withdrawOrWait(const std::shared_ptr<Task>& task);
    // Waits until `task` has run.
    void wait(const Task& task);

private:
    void work();
    void startThreads();

    const unsigned threadCount_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<std::size_t, std::shared_ptr<Task>> waiting_;
    bool closing_ = false;
    platform::LowestPriorityThreads threads_;
};

}  // namespace arvenhold::update
