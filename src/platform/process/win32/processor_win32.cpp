// The processor the calling thread runs on.
//
// On Windows, GetCurrentProcessorNumber reads a segment limit and costs a few
// nanoseconds; under wine it is a system call (over a microsecond), and the
// pipe's waits ask it twice per line. Under wine the program runs on Linux's
// descriptor table, where the limit of the per-processor segment holds the
// processor's number, as Linux's own getcpu reads it: LSL reads it in user
// mode. That segment is trusted only when its limit agreed with the system at
// start; otherwise (Windows itself, another host) the system is asked.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/process/processor.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Linux's per-processor segment (GDT entry 15, user privilege), and the bits of
// its limit that hold the processor's number (the rest hold its node).
constexpr unsigned PER_PROCESSOR_SELECTOR = 15 * 8 + 3;
constexpr unsigned PROCESSOR_BITS = 0xfff;
constexpr int AGREEMENT_TRIES = 16;

// The segment's limit; false when the selector names no usable segment (LSL
// then clears the zero flag rather than fault).
bool segment_limit(unsigned* limit) {
    unsigned value = 0;
    unsigned char valid = 0;
    asm volatile("lsl %2, %0\n\tsetz %1"
                 : "=r"(value), "=qm"(valid)
                 : "r"(PER_PROCESSOR_SELECTOR)
                 : "cc");
    *limit = value & PROCESSOR_BITS;
    return valid != 0;
}

// True when the segment exists and named the processor the system named, on
// every try where the thread stayed put around the reading.
bool segment_names_processor() {
    for (int i = 0; i < AGREEMENT_TRIES; ++i) {
        const DWORD before = GetCurrentProcessorNumber();
        unsigned read = 0;
        if (!segment_limit(&read)) return false;
        const DWORD after = GetCurrentProcessorNumber();
        if (before == after && read != before) return false;
    }
    return true;
}
#else
bool segment_limit(unsigned*) {
    return false;
}
bool segment_names_processor() {
    return false;
}
#endif

}  // namespace

int current_processor() {
    static const bool from_segment = segment_names_processor();
    unsigned number = 0;
    if (from_segment && segment_limit(&number)) return static_cast<int>(number);
    return static_cast<int>(GetCurrentProcessorNumber());
}
