#include "platform/posix/terminal_restore.h"

#include <fcntl.h>
#include <unistd.h>

void restore_terminal(void* context) {
    const auto* r = static_cast<const TerminalRestore*>(context);
    // The file status flags are shared with the shell: put them back at once.
    const int flags = fcntl(r->fd, F_GETFL);
    if (flags >= 0) fcntl(r->fd, F_SETFL, flags | O_NONBLOCK);
    ssize_t ignored = ::write(r->fd, r->reset, r->reset_length.load());
    (void)ignored;
    if (flags >= 0) fcntl(r->fd, F_SETFL, flags);
    tcflush(r->fd, TCIFLUSH);
    tcsetattr(r->fd, TCSANOW, &r->modes);
}
