#include <windows.h>

#include <io.h>

#include <cstdio>

#include "platform/process.h"

void end_process(int exit_code) {
    std::fflush(stdout);
    // TerminateProcess stops every thread where it stands, as _exit does on
    // Linux; ExitProcess would first run the DLL detach routines, which can
    // wait forever on a lock held by a thread it has just stopped.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
    // Not reached: TerminateProcess on the own process does not return, but
    // it is not declared so, and ExitProcess is.
    ExitProcess(static_cast<UINT>(exit_code));
}

bool is_terminal(std::FILE* stream) {
    DWORD mode = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}
