#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/termination.h"

namespace {

// Only what a signal handler may touch: fixed buffers and flags.
char temp_path[4096];
volatile sig_atomic_t temp_path_set = 0;

termios saved_modes;
int terminal_fd = -1;
char reset_bytes[256];
size_t reset_length = 0;
volatile sig_atomic_t terminal_saved = 0;

void on_termination(int signal_number) {
    if (temp_path_set) unlink(temp_path);
    if (terminal_saved) {
        ssize_t ignored = ::write(terminal_fd, reset_bytes, reset_length);
        (void)ignored;
        tcsetattr(terminal_fd, TCSAFLUSH, &saved_modes);
    }
    _exit(128 + signal_number);
}

}  // namespace

void install_termination_handlers() {
    struct sigaction action {};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

void set_termination_temp_path(const char* path) {
    temp_path_set = 0;
    if (!path || std::strlen(path) >= sizeof temp_path) return;
    std::strcpy(temp_path, path);
    temp_path_set = 1;
}

void remember_terminal_state(int fd) {
    terminal_saved = 0;
    reset_length = 0;
    if (tcgetattr(fd, &saved_modes) != 0) return;
    terminal_fd = fd;
    terminal_saved = 1;
}

void set_terminal_reset_sequence(const char* sequence) {
    const sig_atomic_t saved = terminal_saved;
    terminal_saved = 0;
    reset_length = std::min(std::strlen(sequence), sizeof reset_bytes);
    std::memcpy(reset_bytes, sequence, reset_length);
    terminal_saved = saved;
}

void forget_terminal_state() {
    terminal_saved = 0;
}
