#include <windows.h>

#include <atomic>

#include "platform/termination.h"
#include "platform/thread.h"
#include "platform/win32/console_control.h"

namespace {

BOOL WINAPI on_console_control(DWORD event) {
    return end_on_console_control(event) ? TRUE : FALSE;
}

}  // namespace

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
    if (Termination* t = Termination::active()) t->run_cleanups();
    // Not end_process: standard output's lock may be held by the thread this
    // one interrupts. TerminateProcess runs no DLL detach routine either.
    TerminateProcess(GetCurrentProcess(), CONTROL_EXIT_CODE);
    for (;;) Sleep(INFINITE);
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
