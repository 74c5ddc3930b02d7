// The processor the calling thread runs on.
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
