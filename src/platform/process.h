#pragma once

#include <cstdio>

// Flushes standard output and ends the process at once with `exit_code`,
// whatever other threads are doing.
[[noreturn]] void end_process(int exit_code);

// True when `stream` is a terminal (a console on Windows).
bool is_terminal(std::FILE* stream);
