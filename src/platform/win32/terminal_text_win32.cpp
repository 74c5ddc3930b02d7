#include <windows.h>

#include "platform/terminal_text.h"
#include "platform/win32/wide_text.h"

// On Windows the text outside the tool's screen is what is printed on standard
// output once the console is put back: a console reads those bytes in its
// output code page, which is the operator's again by then (850 or 437 in a
// French or English console, 65001 where UTF-8 is chosen); anything else
// (a file, a pipe) gets UTF-8.
std::string terminal_text(std::string_view latin1) {
    DWORD mode = 0;
    const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    return latin1_in_code_page(latin1, console ? GetConsoleOutputCP() : CP_UTF8);
}
