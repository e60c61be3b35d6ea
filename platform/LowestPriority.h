#pragma once

namespace arvenhold::platform {

// Gives the calling thread the lowest scheduling priority of the system
// (THREAD_PRIORITY_IDLE on Windows, SCHED_IDLE elsewhere). Failure is ignored:
// a worker at normal priority still works.
void setCurrentThreadToLowestPriority();

}  // namespace arvenhold::platform
