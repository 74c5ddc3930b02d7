// The process-wide barrier from membarrier (Linux 4.14 and later).
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/process/process_barrier.h"

bool process_barrier_ready() {
    // Registering is what lets the expedited barrier run; it may be done again.
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

bool process_barrier() {
    return syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
}
