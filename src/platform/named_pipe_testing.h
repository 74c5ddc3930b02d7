#pragma once

#include <cstdint>

// For tests only: moves every byte counter of the pipe `name`, which must not
// have carried a byte yet, to `position` (counted modulo 2^32), so that a test
// reaches the counters' wrap-around without moving four gigabytes first.
void set_pipe_positions(const char* name, uint32_t position);
