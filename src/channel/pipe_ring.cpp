// The rings of a thread pipe: the bytes written into one end's ring and read
// out of it by the other end, each end waiting as pipe_wait.h says.
#include <algorithm>
#include <cstring>

#include "channel/pipe_state.h"

namespace {

// Copies n bytes into the ring from index `at` on, wrapping at its end.
void copy_in(char* ring, uint32_t at, const char* from, uint32_t n) {
    if (n <= RING_SIZE - at) {
        std::memcpy(ring + at, from, n);
        return;
    }
    const uint32_t first = RING_SIZE - at;
    std::memcpy(ring + at, from, first);
    std::memcpy(ring, from + first, n - first);
}

// Copies n bytes out of the ring from index `at` on, wrapping at its end.
void copy_out(const char* ring, uint32_t at, char* to, uint32_t n) {
    if (n <= RING_SIZE - at) {
        std::memcpy(to, ring + at, n);
        return;
    }
    const uint32_t first = RING_SIZE - at;
    std::memcpy(to, ring + at, first);
    std::memcpy(to + first, ring, n - first);
}

// Waits until the ring toward the other end has room past `head`, or the other
// end is gone; returns how far the other end has read. Out of line, so that the
// spin's state does not weigh on the path that does not wait.
[[gnu::noinline]] uint64_t wait_for_room(const EndView& end, uint64_t head) {
    uint64_t taken = 0;
    wait_until(end.mine.processor, end.theirs.processor, end.my_sleepers.writer, end.my_tally,
               end.fence_free, [&] {
                   taken = end.theirs.taken.load(std::memory_order_seq_cst);
                   return head - taken < end.out_capacity || !is_open(end.peer_open);
               });
    return taken;
}

// Waits until the other end has written past `taken`, or is gone; returns how
// far it has written. Out of line, as wait_for_room.
[[gnu::noinline]] uint64_t wait_for_bytes(const EndView& end, uint64_t taken) {
    wait_until(end.mine.processor, end.theirs.processor, end.my_sleepers.reader, end.my_tally,
               end.fence_free, [&] {
                   return end.theirs.written.load(std::memory_order_seq_cst) != taken ||
                          !is_open(end.peer_open);
               });
    // The other end's last bytes come before its close: look once more.
    return end.theirs.written.load(std::memory_order_acquire);
}

}  // namespace

long pipe_write(const EndView& end, const char* data, size_t length) {
    uint64_t head = end.mine.written.load(std::memory_order_relaxed);
    uint64_t taken = end.theirs.taken.load(std::memory_order_acquire);
    size_t done = 0;
    while (done < length) {
        if (!is_open(end.peer_open)) return -1;
        const uint32_t used = static_cast<uint32_t>(head - taken);
        if (used == end.out_capacity) {
            taken = wait_for_room(end, head);
            continue;
        }
        // An empty ring starts again at its first byte: a short message then
        // sits in the cache line that also carries its position.
        if (used == 0) end.mine.base.store(head, std::memory_order_relaxed);
        const uint64_t base = end.mine.base.load(std::memory_order_relaxed);
        const uint32_t n =
            static_cast<uint32_t>(std::min<size_t>(end.out_capacity - used, length - done));
        copy_in(end.mine.ring, static_cast<uint32_t>(head - base) & INDEX_MASK, data + done, n);
        head += n;
        move_position(end.mine.written, head, end.their_sleepers.reader, end.fence_free);
        done += n;
    }
    return static_cast<long>(done);
}

long pipe_read(const EndView& end, char* buffer, size_t capacity) {
    const uint64_t taken = end.mine.taken.load(std::memory_order_relaxed);
    uint64_t written = end.theirs.written.load(std::memory_order_acquire);
    if (written == taken) {
        written = wait_for_bytes(end, taken);
        if (written == taken) return -1;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(written - taken, capacity));
    const uint64_t base = end.theirs.base.load(std::memory_order_relaxed);
    copy_out(end.theirs.ring, static_cast<uint32_t>(taken - base) & INDEX_MASK, buffer, n);
    move_position(end.mine.taken, taken + n, end.their_sleepers.writer, end.fence_free);
    return static_cast<long>(n);
}

void wake_everyone(PipeState& s) {
    for (EndSleepers* sleepers : {&s.server_sleepers, &s.client_sleepers}) {
        wake_for_close(sleepers->reader);
        wake_for_close(sleepers->writer);
    }
    wake_all(s.connected);
}
