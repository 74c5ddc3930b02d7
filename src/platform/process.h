#pragma once

// Flushes standard output and ends the process at once with `exit_code`,
// whatever other threads are doing.
[[noreturn]] void end_process(int exit_code);
