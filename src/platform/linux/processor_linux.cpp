// The processor from the virtual system call behind sched_getcpu; moves by
// setting the thread's affinity for a moment.
#include <sched.h>

#include "platform/processor.h"

int current_processor() {
    return sched_getcpu();
}

bool move_to_another_processor(int processor) {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    int target = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && target < 0; ++cpu) {
        if (cpu != processor && CPU_ISSET(cpu, &allowed)) target = cpu;
    }
    if (target < 0) return false;
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(target, &only);
    // Setting the affinity moves the thread at once; putting the old set back
    // leaves it where it now is. Should that fail, the thread would stay on one
    // processor for good, so it is tried again before giving up.
    if (sched_setaffinity(0, sizeof only, &only) != 0) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (sched_setaffinity(0, sizeof allowed, &allowed) == 0) return true;
    }
    return false;
}
