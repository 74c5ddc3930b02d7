// The wait primitive on Linux: a private futex on the word's address; the
// processor from the virtual system call behind sched_getcpu; the process-wide
// barrier from membarrier (Linux 4.14 and later).
#include <errno.h>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include "platform/wait_word.h"

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "a futex needs the atomic to be the bare 32-bit word");

uint32_t* address_of(const std::atomic<uint32_t>& word) {
    return reinterpret_cast<uint32_t*>(const_cast<std::atomic<uint32_t>*>(&word));
}

long futex(const std::atomic<uint32_t>& word, int operation, uint32_t value,
           const timespec* timeout) {
    return syscall(SYS_futex, address_of(word), operation, value, timeout, nullptr, 0);
}

}  // namespace

bool wait_word(const std::atomic<uint32_t>& word, uint32_t expected, int timeout_ms) {
    timespec limit{};
    limit.tv_sec = timeout_ms / 1000;
    limit.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1'000'000L;
    // The timeout of FUTEX_WAIT is relative.
    const long result =
        futex(word, FUTEX_WAIT_PRIVATE, expected, timeout_ms >= 0 ? &limit : nullptr);
    return result == 0 || errno != ETIMEDOUT;
}

void wake_one(const std::atomic<uint32_t>& word) {
    futex(word, FUTEX_WAKE_PRIVATE, 1, nullptr);
}

void wake_all(const std::atomic<uint32_t>& word) {
    futex(word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

int current_processor() {
    return sched_getcpu();
}

bool process_barrier_ready() {
    // Registering is what lets the expedited barrier run; it may be done again.
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

void process_barrier() {
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}
