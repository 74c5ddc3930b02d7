// The calls a waiting thread can make, each made directly, so that what each
// costs can be set side by side on Windows (or wine) and on Linux.
#pragma once

#include <atomic>
#include <cstdint>

namespace mechanisms {

// The call behind each operation on this system, for the tables.
struct Names {
    const char* give_away;
    const char* sleep_zero;
    const char* pause;
    const char* barrier;
    const char* clock;
    const char* processor;
    const char* wait;
    const char* wake_one;
    const char* wake_all;
};
extern const Names NAMES;

// Offers the processor to another ready thread (SwitchToThread, sched_yield).
void give_away();
// Sleeps for no time (Sleep(0), nanosleep of zero).
void sleep_zero();
// One spin-wait hint (YieldProcessor, the pause instruction).
void spin_hint();
// The process-wide barrier (FlushProcessWriteBuffers, membarrier).
void barrier();
// A raw read of the monotonic clock (QueryPerformanceCounter, clock_gettime).
int64_t clock_ticks();
// Wakes one thread waiting on `word` (WakeByAddressSingle, FUTEX_WAKE of 1).
void wake_one(std::atomic<uint32_t>& word);

}  // namespace mechanisms
