// The kernel32 and synchronization-library entry points, declared here by
// hand: this benchmark stays outside the platform layer, which alone includes
// the system's headers.
#include <cstddef>

#include "handoff_mechanisms.h"

extern "C" {
__declspec(dllimport) int __stdcall SwitchToThread();
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
__declspec(dllimport) void __stdcall FlushProcessWriteBuffers();
__declspec(dllimport) int __stdcall QueryPerformanceCounter(long long* count);
__declspec(dllimport) void __stdcall WakeByAddressSingle(void* address);
}

namespace mechanisms {

const Names NAMES = {
    "SwitchToThread",          "Sleep(0)",          "YieldProcessor", "FlushProcessWriteBuffers",
    "QueryPerformanceCounter", "current_processor", "WaitOnAddress",  "WakeByAddressSingle",
    "WakeByAddressAll"};

void give_away() {
    SwitchToThread();
}

void sleep_zero() {
    Sleep(0);
}

void spin_hint() {
    __builtin_ia32_pause();
}

void barrier() {
    FlushProcessWriteBuffers();
}

int64_t clock_ticks() {
    long long count = 0;
    QueryPerformanceCounter(&count);
    return count;
}

void wake_one(std::atomic<uint32_t>& word) {
    WakeByAddressSingle(&word);
}

}  // namespace mechanisms
