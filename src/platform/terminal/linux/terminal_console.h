#pragma once

#include <memory>

#include "platform/terminal/console.h"

// The console on the terminal behind two descriptors (a pseudo-terminal in
// tests); open_terminal_console is this on standard input and output, with
// the same `layout`. When it cannot be opened, `refusal` (if given) says why.
std::unique_ptr<Console> open_terminal_console_on(Termination& termination, int input_fd,
                                                  int output_fd, ScreenSize layout,
                                                  ConsoleRefusal* refusal = nullptr);
