#pragma once

// What the two ends of a thread pipe share: a ring per direction, in shared
// memory, and the flags that say which ends are open.
//
// Layout. Each end owns one block that only its thread writes: how far it has
// written into its ring, the ring itself, and how far it has read the other
// end's ring. A writer that finds its ring empty puts the next bytes at the
// ring's start, so in a lock-step exchange a short message and its position
// travel between the two cores in one cache line, and the reader's progress
// comes back with the reply.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "channel/pipe_wait.h"

// A ring's storage: a power of two, so that an index is a position's low bits.
constexpr uint32_t RING_SIZE = 256;
constexpr uint32_t INDEX_MASK = RING_SIZE - 1;
// The most bytes a direction holds.
constexpr uint32_t MAX_BUFFER = RING_SIZE - 1;

// What one end writes; the other end only reads it.
struct alignas(CACHE_LINE) EndBlock {
    // Bytes written into `ring` so far (64 bits: they never wrap).
    std::atomic<uint64_t> written{0};
    // A position whose byte sits at ring[0]; moved only while the ring is empty.
    std::atomic<uint64_t> base{0};
    // Bytes taken from the other end's ring so far.
    std::atomic<uint64_t> taken{0};
    char ring[RING_SIZE];
    // The processor this end's thread was on when it last began to wait,
    // stored when it changes.
    std::atomic<int> processor{-1};
};

// The sleepers of one end: its reader waits for bytes, its writer for room.
struct EndSleepers {
    Sleeper reader;
    Sleeper writer;
};

struct PipeState {
    EndBlock server_end;
    EndBlock client_end;
    // Read-mostly from here on, on a line that stays in both caches.
    alignas(CACHE_LINE) EndSleepers server_sleepers;
    EndSleepers client_sleepers;
    WaitTally server_tally;
    WaitTally client_tally;
    alignas(CACHE_LINE) std::atomic<uint32_t> server_open{1};
    std::atomic<uint32_t> client_open{0};
    // 1 once a client has opened the pipe; the server's connect sleeps on it.
    std::atomic<uint32_t> connected{0};
    uint32_t to_client_capacity = MAX_BUFFER;
    uint32_t to_server_capacity = MAX_BUFFER;
    bool fence_free = fence_free_movers();
    std::string name;
};

// One end's view of a pipe: what it writes and reads, who sleeps, and whether
// the other end is there.
struct EndView {
    EndBlock& mine;
    const EndBlock& theirs;
    EndSleepers& my_sleepers;
    EndSleepers& their_sleepers;
    WaitTally& my_tally;
    uint32_t out_capacity;
    const std::atomic<uint32_t>& peer_open;
    bool fence_free;
};

inline EndView view_of(PipeState& s, bool server) {
    if (server) {
        return {s.server_end,   s.client_end,         s.server_sleepers, s.client_sleepers,
                s.server_tally, s.to_client_capacity, s.client_open,     s.fence_free};
    }
    return {s.client_end,   s.server_end,         s.client_sleepers, s.server_sleepers,
            s.client_tally, s.to_server_capacity, s.server_open,     s.fence_free};
}

inline bool is_open(const std::atomic<uint32_t>& flag) {
    return flag.load(std::memory_order_acquire) != 0;
}

// Writes all `length` bytes into the ring toward the other end, waiting for
// room; -1 when the other end is gone.
long pipe_write(const EndView& end, const char* data, size_t length);

// Waits for at least one byte from the other end and takes up to `capacity`;
// -1 when the other end is gone and nothing is left.
long pipe_read(const EndView& end, char* buffer, size_t capacity);

// Wakes every thread that sleeps on the pipe, so that it sees an end closed.
void wake_everyone(PipeState& s);

// Frees the name of `state`, the pipe of a server end that closes.
void forget_pipe_name(const std::shared_ptr<PipeState>& state);
