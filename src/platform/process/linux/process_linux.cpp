#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/process/process.h"

void hold_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open returns the lowest free descriptor: this one. O_PATH can be
        // neither read nor written, so every use fails with EBADF as before.
        const int held = open("/", O_PATH | O_CLOEXEC);
        if (held != fd && held >= 0) close(held);
    }
}

void end_process(int exit_code) {
    std::fflush(stdout);
    _exit(exit_code);
}

bool is_terminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

int terminal_columns(std::FILE* stream) {
    winsize size{};
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// The descriptor's status flags are shared with the shell: put back at once.
void write_at_once(int fd, const char* bytes, size_t length) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ssize_t ignored = ::write(fd, bytes, length);
    (void)ignored;
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void set_binary_mode(std::FILE*) {}
