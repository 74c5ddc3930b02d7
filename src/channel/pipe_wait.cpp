#include "channel/pipe_wait.h"

#include <algorithm>

#include "platform/process/process_barrier.h"

namespace {

// A wait first spins with pauses for about this long: the other end's part of
// a lock-step exchange, when it runs on another core.
constexpr auto PAUSE_TIME = std::chrono::nanoseconds(1200);

}  // namespace

// A pause takes from a few to some forty nanoseconds, depending on the processor.
int pause_rounds() {
    static const int rounds = [] {
        constexpr int SAMPLE = 1000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < SAMPLE; ++i) cpu_relax();
        const auto each = (std::chrono::steady_clock::now() - start) / SAMPLE;
        return static_cast<int>(
            std::clamp<int64_t>(PAUSE_TIME / std::max(each, decltype(each){1}), 16, 4096));
    }();
    return rounds;
}

bool fence_free_movers() {
    static const bool ready = process_barrier_ready();
    return ready;
}

void sleep_until_moved(Sleeper& me, bool fence_free, bool (*ready)(void*), void* context) {
    me.sleeping.store(1, std::memory_order_seq_cst);
    // Should the barrier fail, a move may go unseen: the sleep is then cut
    // into short ones that look again.
    const int sleep_ms = !fence_free || process_barrier() ? -1 : 1;
    for (;;) {
        const uint32_t seen = me.wake.load(std::memory_order_acquire);
        if (ready(context)) break;
        wait_word(me.wake, seen, sleep_ms);
    }
    me.sleeping.store(0, std::memory_order_relaxed);
}

void wake_for_close(Sleeper& other) {
    other.wake.fetch_add(1, std::memory_order_release);
    wake_all(other.wake);
}
