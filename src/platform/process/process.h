#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Takes the standard descriptors that the program was started without (closed
// with ">&-"), each by a handle that can be neither read nor written, so that
// no file the program opens takes their place: the result lines meant for
// standard output would otherwise go into it. Writes to them then fail, and
// are said to fail, as to a closed descriptor.
void hold_standard_descriptors();

// Flushes standard output and ends the process at once with `exit_code`,
// whatever other threads are doing. On a failure (a code other than 0) in a
// console window that closes with the process (on Windows, one the program
// started in alone), the failure's message first stays until a key is pressed.
[[noreturn]] void end_process(int exit_code);

// True when `stream` is a terminal (a console on Windows).
bool is_terminal(std::FILE* stream);

// The program's arguments, argv[0] included, in UTF-8 on Windows (read from the
// wide-character command line, whatever the code page), as given on Linux.
std::vector<std::string> program_arguments(int argc, char** argv);

// The width in columns of the terminal `stream` writes to; 0 when it is no
// terminal or does not say.
int terminal_columns(std::FILE* stream);

// Writes `length` bytes to the descriptor `fd` at once, past any stream's
// buffer; what cannot be written at once is lost. For a termination cleanup:
// async-signal-safe on Linux.
void write_at_once(int fd, const char* bytes, size_t length);

// Makes `stream` write its bytes as they are (no CR added before LF on Windows).
void set_binary_mode(std::FILE* stream);
