#pragma once

#include <string>
#include <vector>

#include "platform/terminal/linux/key_decoder.h"

// The string capability `name` of the terminal set up in curses, empty when
// its description has none.
std::string terminfo_string(const char* name);

// The bytes to send for the string capability `name`, as tputs gives them:
// padding ("$<2>") made into pad characters or left out as the terminal's
// description and speed say, never sent as text. Empty when it has none.
std::string terminfo_output(const char* name);

// The strings the terminal set up in curses (newterm or setupterm) sends for
// Backspace, Delete, keypad Enter and the keypad's centre key, as its terminfo
// description gives them, with their virtual-key codes; keys it leaves out are
// not listed.
std::vector<TerminalKeyString> terminfo_key_strings();

// Whether the terminfo database describes the terminal type `term`; nothing
// stays set up. Asked before newterm, which cannot fail without a leak.
bool terminal_type_known(const char* term, int fd);
