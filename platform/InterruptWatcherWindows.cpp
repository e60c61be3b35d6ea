/*
 * Routes console events through file-level state, because the system's callback carries no context
 * pointer: the constructor publishes the address of its own callback and the destructor withdraws
 * it.
 */
#include "platform/InterruptWatcher.h"

#include <atomic>

#include <windows.h>

namespace arvenhold::platform {
namespace {

std::function<void()>* currentHandler = nullptr;
std::atomic<int> interrupts{0};

// Runs on a thread that the system starts for each console event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    // fetch_add returns the count before this event: 0 for the first, which goes on to the
    // handler, and 1 for the second, which exits.
    if (interrupts.fetch_add(1) > 0) ::ExitProcess(130);
    if (currentHandler) (*currentHandler)();
    return TRUE;
}

}  // namespace

void InterruptWatcher::blockSignals() {}

InterruptWatcher::InterruptWatcher(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {
    currentHandler = &onCancel_;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptWatcher::~InterruptWatcher() {
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    currentHandler = nullptr;
}

}  // namespace arvenhold::platform
