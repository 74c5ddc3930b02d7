#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// ISO 8859-1 text as the terminal shows it outside the tool's screen. On Linux
// in the character encoding of the current locale (LC_CTYPE), as the console
// draws it: a character the encoding lacks becomes its plain ASCII likeness
// (the letter without its accent). On Windows in UTF-8, which
// put_terminal_text gives a console as its characters.
std::string terminal_text(std::string_view latin1);

// Writes text from terminal_text, or a path as the system names it (UTF-8 on
// both systems), on `stream`: as it is on Linux. On Windows a console gets the
// characters themselves whatever its code page, and a file or a pipe the text
// in the console's code page (the ANSI code page where there is no console).
void put_terminal_text(const std::string& text, std::FILE* stream);
