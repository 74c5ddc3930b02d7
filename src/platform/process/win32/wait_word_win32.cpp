// The wait primitive on Windows: WaitOnAddress and WakeByAddress (Windows 8 and
// later, from the synchronization library).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/process/wait_word.h"

namespace {

// WaitOnAddress compares sizeof expected bytes at the address with `expected`, so the atomic must
// be exactly the bare word.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "WaitOnAddress compares the bare 32-bit word");

void* address_of(const std::atomic<uint32_t>& word) {
    return const_cast<std::atomic<uint32_t>*>(&word);
}

}  // namespace

bool wait_word(const std::atomic<uint32_t>& word, uint32_t expected, int timeout_ms) {
    // A negative timeout becomes INFINITE; 1500 stays 1500 ms.
    const DWORD limit = timeout_ms >= 0 ? static_cast<DWORD>(timeout_ms) : INFINITE;
    if (WaitOnAddress(address_of(word), &expected, sizeof expected, limit)) return true;
    // A failure other than ERROR_TIMEOUT counts as a wake, and the caller tests its condition
    // again.
    return GetLastError() != ERROR_TIMEOUT;
}

void wake_all(const std::atomic<uint32_t>& word) {
    // Wakes every thread waiting on this address.
    WakeByAddressAll(address_of(word));
}
