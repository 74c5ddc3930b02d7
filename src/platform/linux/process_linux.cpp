/*
 * Linux process helpers: end_process flushes stdout, then _exit skips atexit handlers and static
 * destructors; binary mode needs nothing here.
 */
#include <unistd.h>

#include <cstdio>

#include "platform/process.h"

void end_process(int exit_code) {
    std::fflush(stdout);
    _exit(exit_code);
}

bool is_terminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void set_binary_mode(std::FILE*) {}
