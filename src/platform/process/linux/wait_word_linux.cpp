// The wait primitive on Linux: a private futex on the word's address.
#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include "platform/process/wait_word.h"

namespace {

// The futex call reads and compares the 32-bit word at the atomic's address, so the atomic must
// have exactly that layout and no lock of its own.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "a futex needs the atomic to be the bare 32-bit word");

uint32_t* address_of(const std::atomic<uint32_t>& word) {
    // The system call takes a non-const pointer, but FUTEX_WAIT only reads the word and FUTEX_WAKE
    // does not touch it.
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
    // For example, 2500 ms gives tv_sec 2 and tv_nsec 500 000 000.
    limit.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1'000'000L;
    // The timeout of FUTEX_WAIT is relative.
    const long result =
        futex(word, FUTEX_WAIT_PRIVATE, expected, timeout_ms >= 0 ? &limit : nullptr);
    // A wake returns 0. Other failures also count as an end of the wait, such as EAGAIN when the
    // word no longer held `expected`, or EINTR from a signal.
    return result == 0 || errno != ETIMEDOUT;
}

void wake_all(const std::atomic<uint32_t>& word) {
    // INT_MAX as the count wakes every waiter.
    futex(word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}
