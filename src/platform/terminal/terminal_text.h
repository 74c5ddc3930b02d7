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

// How the terminal reads the bytes of text outside the tool's screen.
enum class TextEncoding {
    UTF8,   // the C1 controls are the characters U+0080 to U+009F
    OTHER,  // one byte a character, as ISO 8859 or ASCII: 0x80 to 0x9F are C1 controls
};

// The encoding of the text the tool writes outside its screen: on Linux the
// current locale's (LC_CTYPE), on Windows UTF-8 (put_terminal_text gives a
// console the characters).
TextEncoding terminal_encoding();

// `text` (a path, or any text the tool repeats) as a message may show it on a
// terminal of `encoding`: every control character escaped so that none can act
// on the terminal. ESC becomes "\e", the other C0 controls and DEL "\xHH"; in
// UTF-8 a C1 control "\u00HH" as a character or "\xHH" as a stray byte, in any
// other encoding every byte 0x80 to 0x9F "\xHH". Everything else, backslashes
// included, is kept.
std::string escape_controls(std::string_view text, TextEncoding encoding);

// `text` escaped for the terminal_encoding() of the moment.
std::string escape_controls(std::string_view text);
