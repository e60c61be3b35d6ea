/*
 * Receives the blocked signals synchronously with sigwait on one dedicated thread, so the cancel
 * callback runs as ordinary code and not inside a signal handler.
 */
#include "platform/InterruptWatcher.h"

#include <csignal>

#include <pthread.h>
#include <unistd.h>

namespace arvenhold::platform {
namespace {

// SIGUSR1 only tells the watcher to stop.
sigset_t watchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    return set;
}

}  // namespace

void InterruptWatcher::blockSignals() {
    const sigset_t set = watchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

InterruptWatcher::InterruptWatcher(std::function<void()> onCancel)
    : onCancel_(std::move(onCancel)), thread_([this] { watch(); }) {}

InterruptWatcher::~InterruptWatcher() {
    // Aimed at the watcher thread alone; if the callback is still running, the signal stays
    // pending and the join waits for the callback to return.
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
}

void InterruptWatcher::watch() {
    const sigset_t set = watchedSignals();
    bool cancelled = false;
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0 || signal == SIGUSR1) return;
        // Reached only after an earlier onCancel_ call has returned, since both run on this
        // thread.
        if (cancelled) _exit(130);
        cancelled = true;
        onCancel_();
    }
}

}  // namespace arvenhold::platform
