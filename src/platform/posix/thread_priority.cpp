#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qxp {

bool LowerThisThreadToIdle() {
    // The idle class runs the thread only on a processor nobody else wants; where it is not
    // allowed, the weakest nice level of this one thread does nearly the same.
    sched_param none{};
    none.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0) return true;
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, tid, 19) == 0;
}

}  // namespace qxp
