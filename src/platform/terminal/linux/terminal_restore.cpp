/*
 * Gives the terminal back from a termination or a signal handler: every write is non-blocking, and
 * each pop sequence is claimed by swapping its length to zero, so only the first caller writes it.
 */
#include "platform/terminal/linux/terminal_restore.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// The file status flags are shared with the shell: they are put back at once.
void write_without_blocking(int fd, const char* bytes, size_t length) {
    // Zero length: no flags are read or changed.
    if (length == 0) return;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ssize_t ignored = ::write(fd, bytes, length);
    (void)ignored;
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

}  // namespace

bool write_pop(TerminalRestore& r) {
    // The swap claims the bytes: a later caller reads 0 and writes nothing.
    const size_t length = r.pop_length.exchange(0);
    write_without_blocking(r.fd, r.pop, length);
    return length != 0;
}

bool write_title_pop(TerminalRestore& r) {
    const size_t length = r.title_pop_length.exchange(0);
    write_without_blocking(r.fd, r.title_pop, length);
    return length != 0;
}

void restore_terminal(void* context) {
    auto* r = static_cast<TerminalRestore*>(context);
    write_pop(*r);
    write_without_blocking(r->fd, r->reset, r->reset_length.load());
    write_title_pop(*r);
    tcflush(r->fd, TCIFLUSH);
    tcsetattr(r->fd, TCSANOW, &r->modes);
}
