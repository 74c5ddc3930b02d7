/*
 * Reads the width of the window a stream's console shows, and writes bytes to a file descriptor
 * with a single _write call.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/process/process.h"

int terminal_columns(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // 0 when the stream has no console behind it, as for a file or a pipe.
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void write_at_once(int fd, const char* bytes, size_t length) {
    _write(fd, bytes, static_cast<unsigned int>(length));
}
