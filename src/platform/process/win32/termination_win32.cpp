#include <windows.h>

#include <atomic>
#include <string>

#include "platform/process/process_end.h"
#include "platform/process/termination.h"
#include "platform/process/thread.h"
#include "platform/terminal/win32/console_control.h"
#include "platform/text/win32/wide_text.h"

namespace {

BOOL WINAPI on_console_control(DWORD event) {
    return end_on_console_control(event) ? TRUE : FALSE;
}

}  // namespace

void write_result_at_once(const std::string& text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr) return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(out, &mode)) {
        const std::wstring wide = wide_from_utf8(text);
        WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        const std::string coded = code_page_from_utf8(text, redirected_code_page());
        WriteFile(out, coded.data(), static_cast<DWORD>(coded.size()), &written, nullptr);
    }
}

// TerminateProcess, not ExitProcess: it runs no DLL detach routine either.
void exit_at_once(unsigned long exit_code) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
    for (;;) Sleep(INFINITE);
}

bool end_on_console_control(unsigned long event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: break;
        default: return false;
    }
    // Each event comes on a thread of its own: a second one waits here for the
    // first to end the process, so that the cleanups run once.
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) Sleep(INFINITE);
    }
    end_after_cleanups(CONTROL_EXIT_CODE);
}

void Termination::install_handlers() {
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

void Termination::restore_handlers() {
    SetConsoleCtrlHandler(on_console_control, FALSE);
}

// Console control events come on a thread the system starts for each: a new
// thread has nothing to set aside.
void start_apart_from_main_thread_events(const std::function<void()>& create) {
    create();
}
