#pragma once

// How a waiting end of a thread pipe waits for the other end to move: it spins
// with pauses, then spins giving its processor away, then sleeps on a word.
//
// Sleeping. A sleeper raises its flag, then looks at the positions once more
// before it sleeps; a mover stores its position, then looks at the flag. At
// least one side must see the other, or a move is missed while its reader
// sleeps. Where the system has a process-wide barrier, the sleeper runs it
// between its flag and its look, and a mover needs only a compiler barrier
// between its store and its look: the cost is all on the side that is about to
// sleep anyway. Elsewhere both sides use sequentially consistent operations.
// (The positions are read sequentially consistent everywhere: that costs
// nothing more than acquire on x86-64 and ARMv8.)
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/process/processor.h"
#include "platform/process/wait_word.h"

constexpr size_t CACHE_LINE = 64;

// After its pauses, a wait spins for up to this long in all, giving its core
// away between looks, in case the other end waits for that very core. The
// other end may be writing out a file buffer or drawing a frame in the
// meantime, or have lost its core to another program for a scheduler slice (a
// few milliseconds). A waiter that slept through that would leave its own core
// idle, and the system would then move threads around, often onto one core for
// both ends; sleeping and being woken also costs far more than a round trip.
// The spin stays bounded: a longer wait sleeps.
constexpr auto SPIN_TIME = std::chrono::milliseconds(8);
constexpr int PAUSES_PER_LOOK = 8;
constexpr int LOOKS_PER_CLOCK_READ = 16;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// A thread of one end that sleeps until the other end moves a position.
struct Sleeper {
    // 1 while the thread sleeps or is about to; set by that thread.
    std::atomic<uint32_t> sleeping{0};
    // What the thread sleeps on; bumped by whoever wakes it.
    std::atomic<uint32_t> wake{0};
};

// How one end's waits went; counted only off the path that does not wait long,
// on a line of its own so that counting moves nothing the other end reads.
struct alignas(CACHE_LINE) WaitTally {
    std::atomic<uint64_t> long_spins{0};
    std::atomic<uint64_t> sleeps{0};
};

inline void count_wait(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

// How many pauses last about 1.2 microseconds (the other end's part of a
// lock-step exchange, when it runs on another core), measured once.
int pause_rounds();

// Whether this process has the barrier that frees movers from fencing (see
// Sleeping above); asked once, before the first pipe is made.
bool fence_free_movers();

// Notes in `mine` the processor the calling thread runs on, and returns it.
inline int note_processor(std::atomic<int>& mine) {
    const int here = current_processor();
    // Stored only when it changes: the other end reads this block's lines.
    if (mine.load(std::memory_order_relaxed) != here) mine.store(here, std::memory_order_relaxed);
    return here;
}

// Spins until ready() holds; false when the spin ran out first. After the
// pauses, it gives its processor away between looks only while the other end's
// thread last waited on that same processor (`theirs`): it then cannot run
// before this one steps aside. Otherwise yielding would only add a system call
// to every look, or hand the processor to some other program for a whole time
// slice. The processor is noted in `mine` as each wait begins, so that the
// other end's choice goes by where this thread is now, not where it was at its
// last long wait: noted only after the pauses, the scripted run under wine
// (whose processor number costs some 150 ns) took a fifth longer.
// The clock is read only after the pauses, once per LOOKS_PER_CLOCK_READ
// looks, and the processor again after each yield, which may move the thread.
template <typename Ready>
bool spin_until(std::atomic<int>& mine, const std::atomic<int>& theirs, WaitTally& tally,
                Ready ready) {
    int here = note_processor(mine);
    for (int i = pause_rounds(); i > 0; --i) {
        if (ready()) return true;
        cpu_relax();
    }
    count_wait(tally.long_spins);
    const auto start = std::chrono::steady_clock::now();
    do {
        for (int i = 0; i < LOOKS_PER_CLOCK_READ; ++i) {
            for (int j = 0; j < PAUSES_PER_LOOK; ++j) {
                if (ready()) return true;
                cpu_relax();
            }
            if (theirs.load(std::memory_order_relaxed) == here) {
                std::this_thread::yield();
                here = note_processor(mine);
            }
        }
    } while (std::chrono::steady_clock::now() - start < SPIN_TIME);
    return ready();
}

// Sleeps on `me` until ready() holds; `fence_free` as fence_free_movers().
void sleep_until_moved(Sleeper& me, bool fence_free, bool (*ready)(void*), void* context);

// Waits until ready() holds; the other end wakes `me` after each move it makes.
template <typename Ready>
void wait_until(std::atomic<int>& mine, const std::atomic<int>& theirs, Sleeper& me,
                WaitTally& tally, bool fence_free, Ready ready) {
    if (spin_until(mine, theirs, tally, ready)) return;
    count_wait(tally.sleeps);
    sleep_until_moved(
        me, fence_free, [](void* r) { return (*static_cast<Ready*>(r))(); }, &ready);
}

// Stores a position, then wakes `other` if it sleeps: either this look sees its
// flag, or its own look sees the store (see Sleeping above).
inline void move_position(std::atomic<uint64_t>& position, uint64_t value, Sleeper& other,
                          bool fence_free) {
    if (fence_free) {
        position.store(value, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);  // keeps the store before the look
    } else {
        position.store(value, std::memory_order_seq_cst);
    }
    if (other.sleeping.load(std::memory_order_seq_cst) == 0) return;
    other.wake.fetch_add(1, std::memory_order_release);
    wake_all(other.wake);
}

// Wakes `other` whatever it waits for, so that it sees an end closed.
void wake_for_close(Sleeper& other);
