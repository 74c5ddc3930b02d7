#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/process/process.h"
#include "platform/terminal/keys.h"
#include "platform/text/win32/wide_text.h"

namespace {

// Whether the program started as the only process of its console: a console
// window opened for it (started by a double-click), which closes when the
// program ends. Read as the program starts, before a debugger or a test's
// driver may attach to that console.
const bool STARTED_IN_OWN_CONSOLE = [] {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}();

// Waits for the press of a key that is not a modifier or lock key alone, as
// "pause" does; at once when standard input is not a console. Keys typed
// before the wait do not end it.
void wait_for_key_press() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) return;
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!ReadConsoleInputW(input, &record, 1, &count)) return;
        if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !is_modifier_key(record.Event.KeyEvent.wVirtualKeyCode)) {
            return;
        }
    }
}

}  // namespace

// The program's files are handles of their own, never the C library's
// descriptors 0 to 2: nothing can take standard output's place.
void hold_standard_descriptors() {}

void end_process(int exit_code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // The window would close with the process, before its message is read.
    if (exit_code != 0 && STARTED_IN_OWN_CONSOLE) wait_for_key_press();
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
