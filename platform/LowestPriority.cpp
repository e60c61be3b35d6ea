/*
 * Asks the system to run the calling thread only when little else needs the processor; where
 * neither scheduling interface exists, the call does nothing.
 */
#include "platform/LowestPriority.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

namespace arvenhold::platform {

void setCurrentThreadToLowestPriority() {
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
#elif defined(SCHED_IDLE)
    sched_param param{};
    // SCHED_IDLE accepts no static priority other than 0.
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
#endif
}

}  // namespace arvenhold::platform
