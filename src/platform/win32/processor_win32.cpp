// The processor a thread runs on, and moves by its affinity mask.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/processor.h"

int current_processor() {
    return static_cast<int>(GetCurrentProcessorNumber());
}

bool move_to_another_processor(int processor) {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return false;
    const int bits = static_cast<int>(sizeof(DWORD_PTR) * 8);
    DWORD_PTR target = 0;
    for (int cpu = 0; cpu < bits && target == 0; ++cpu) {
        const DWORD_PTR bit = DWORD_PTR{1} << cpu;
        if (cpu != processor && (process_mask & bit)) target = bit;
    }
    if (target == 0) return false;
    const HANDLE thread = GetCurrentThread();
    // The thread moves when its affinity excludes its processor; the process's
    // set put back afterwards leaves it where it now is.
    if (SetThreadAffinityMask(thread, target) == 0) return false;
    SwitchToThread();
    // Should putting the set back fail, the thread would stay on one processor
    // for good, so it is tried again before giving up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (SetThreadAffinityMask(thread, process_mask) != 0) return true;
    }
    return false;
}
