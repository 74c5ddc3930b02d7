#include <time.h>

#include "platform/terminal/system_console.h"

// The coarse clock: a few nanoseconds to read, a few milliseconds fine, which
// is all a frame's pace needs.
int64_t console_clock_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}
