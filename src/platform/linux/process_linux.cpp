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
