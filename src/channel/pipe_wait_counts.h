#pragma once

// How the waits of a thread pipe's end went, for the tests and benchmarks that
// look at the waiting policy; the tool itself never reads them.
#include <cstdint>

#include "channel/thread_pipe.h"

// How an end's waits went, counted since the pipe was made: the waits that
// went on past the short spin, and the times the end slept.
struct PipeWaitCounts {
    uint64_t long_spins = 0;
    uint64_t sleeps = 0;
};

// How the waits of `end` went so far; zeros when the handle holds no end.
PipeWaitCounts pipe_wait_counts(const PipeHandle& end);
