/*
 * Reads the monotonic steady clock, counted in nanoseconds from its epoch.
 */
#include <chrono>

#include "platform/terminal/system_console.h"

int64_t console_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
