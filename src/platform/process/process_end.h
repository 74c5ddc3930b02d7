#pragma once

#include <string>

// What each system supplies to end the process from a signal or control
// handler, where the thread interrupted may hold standard output's lock.

// Writes a complete run's result `text` on standard output, straight to its
// descriptor or handle, as put_terminal_text would write it.
void write_result_at_once(const std::string& text);

// Ends the process at once with `exit_code`, running nothing more: no exit
// routine, no stream flush, no library's detach routine.
[[noreturn]] void exit_at_once(unsigned long exit_code);
