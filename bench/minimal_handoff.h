// The minimal lock-step handoff between two threads, the baseline the channel
// is measured against: a slot for one line, a sequence counter and an
// acknowledgement counter, each on its own cache line. A waiter spins 2,000
// pauses, then sleeps on the counter's futex, saying so in a flag that the
// other side reads after each store.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace minimal_handoff {

constexpr size_t CACHE_LINE = 64;
constexpr int SPIN = 2000;

struct alignas(CACHE_LINE) Counter {
    std::atomic<uint32_t> value{0};
    std::atomic<uint32_t> sleeping{0};
};

struct Handoff {
    Counter sequence;
    Counter acknowledged;
    // Room for the longest line the generator can make (67 bytes).
    alignas(CACHE_LINE) char slot[2 * CACHE_LINE];
    // How many bytes of `slot` the last sequence number carries.
    std::atomic<uint32_t> length{0};
    std::atomic<bool> stop{false};
};

// A pause in a spin, where the processor has one.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// Stores `value`, then wakes the other side if it said it sleeps.
inline void publish(Counter& counter, uint32_t value) {
    counter.value.store(value);  // sequentially consistent: ordered before the flag's load
    if (counter.sleeping.load()) {
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&counter.value), FUTEX_WAKE_PRIVATE, 1,
                nullptr, nullptr, 0);
    }
}

// Waits until `counter` holds `value`, or `stop` is set.
inline void await(Counter& counter, uint32_t value, const std::atomic<bool>& stop) {
    for (int i = 0; i < SPIN; ++i) {
        if (counter.value.load(std::memory_order_acquire) == value) return;
        cpu_relax();
    }
    for (;;) {
        counter.sleeping.store(1);
        const uint32_t seen = counter.value.load();
        if (seen == value || stop.load()) break;
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&counter.value), FUTEX_WAIT_PRIVATE, seen,
                nullptr, nullptr, 0);
    }
    counter.sleeping.store(0, std::memory_order_relaxed);
}

}  // namespace minimal_handoff
