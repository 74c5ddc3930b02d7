#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/process.h"
#include "platform/win32/wide_text.h"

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

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_from_wide(wide[i]));
    LocalFree(wide);
    return arguments;
}

void set_binary_mode(std::FILE* stream) {
    _setmode(_fileno(stream), _O_BINARY);
}
