// The processor from the virtual system call behind sched_getcpu.
#include <sched.h>

#include "platform/process/processor.h"

int current_processor() {
    return sched_getcpu();
}
