#pragma once

#include <memory>

#include "platform/terminal/console.h"

// The console behind two console handles (HANDLE values: those of a console
// made for a test); open_terminal_console is this on the standard input and
// output handles, with the same `layout`. Null when either is not a console
// handle or the console cannot be used, and then `refusal` (if given) says why.
std::unique_ptr<Console> open_console_on(Termination& termination, void* input, void* output,
                                         ScreenSize layout, ConsoleRefusal* refusal = nullptr);
