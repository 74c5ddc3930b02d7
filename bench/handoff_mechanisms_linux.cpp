/*
 * Linux versions of the calls a waiting thread can make, each made straight through libc or a raw
 * syscall so that the cost table times the call itself; NAMES labels each call for the table rows,
 * in the order of the fields in Names.
 */
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "handoff_mechanisms.h"

namespace mechanisms {

const Names NAMES = {"sched_yield",   "nanosleep(0)", "pause",      "membarrier (expedited)",
                     "clock_gettime", "sched_getcpu", "futex wait", "futex wake 1",
                     "futex wake all"};

void give_away() {
    sched_yield();
}

void sleep_zero() {
    const timespec zero{};
    nanosleep(&zero, nullptr);
}

void spin_hint() {
    __builtin_ia32_pause();
}

// Registration runs once, on the first call, through the static initialiser; if it fails, every
// later call does nothing, and the row then times only the flag check.
void barrier() {
    static const bool ready =
        syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    if (ready) syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

int64_t clock_ticks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // One 64-bit count of nanoseconds: 2 s and 5 ns give 2000000005.
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

void wake_one(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
            0);
}

}  // namespace mechanisms
