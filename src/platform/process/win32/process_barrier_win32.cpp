// No process-wide barrier is relied on: FlushProcessWriteBuffers would be one,
// but its documentation promises no more than a flush of write buffers, and a
// pipe built on it could lose wake-ups where it is implemented as a no-op. The
// pipes fence both sides instead.
#include "platform/process/process_barrier.h"

bool process_barrier_ready() {
    return false;
}

bool process_barrier() {
    return false;
}
