#pragma once

#include <string>
#include <string_view>

// ISO 8859-1 text as the terminal shows it outside the tool's screen, in the
// character encoding of the current locale (LC_CTYPE): UTF-8 under a UTF-8
// locale, and under the C locale too, as the console draws it there. A
// character the encoding lacks becomes '?'.
std::string terminal_text(std::string_view latin1);
