#pragma once

#include <string>
#include <string_view>

// Text conversions for the Windows API, which takes UTF-16.

// UTF-8 (paths as the tool keeps them) to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring wide_from_utf8(std::string_view utf8);

// UTF-16 to UTF-8.
std::string utf8_from_wide(std::wstring_view wide);

// ISO 8859-1 (the screen's texts) to UTF-16: each byte is the code point of the same value.
std::wstring wide_from_latin1(std::string_view latin1);

// `utf8` in the code page `code_page`, as a file or a pipe shown in a console
// of that code page needs it; a character the code page lacks becomes the
// system's nearest likeness of it (the letter without its accent), or "?".
std::string code_page_from_utf8(std::string_view utf8, unsigned code_page);

// The code page of text written into a file or a pipe, where no console takes
// the characters themselves: the console's output code page, or the ANSI code
// page of a process that has no console.
unsigned redirected_code_page();
