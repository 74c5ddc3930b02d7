// Termination by console control events on Windows: each ends the run with
// 0xC000013A, after the cleanups.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/process/termination.h"
#include "platform/terminal/win32/console_control.h"
#include "platform/terminal/win32/windows_console.h"
#include "support/death_trace.h"
#include "support/pseudo_console.h"

namespace {

const int CONTROL_EXIT = static_cast<int>(CONTROL_EXIT_CODE);

// Each cleanup adds its name to the trace.
struct Named {
    const DeathTrace* trace;
    char name;
};

void add_name(void* context) {
    const auto* n = static_cast<const Named*>(context);
    n->trace->add(n->name);
}

// Waits for the control handler's thread to end the process; exits with 3 if
// it never does.
[[noreturn]] void wait_for_the_end() {
    const HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, 20000);
    std::_Exit(3);
}

struct EventCase {
    const char* name;
    DWORD event;
};

class ControlEvents : public testing::TestWithParam<EventCase> {};

// The handler's work as the system calls it, for each event that ends a run.
TEST_P(ControlEvents, RunTheCleanupsStillRegisteredLatestFirstThenEndTheProcess) {
    DeathTrace trace;
    auto child = [&] {
        Termination termination;
        Named a{&trace, 'a'}, b{&trace, 'b'}, c{&trace, 'c'};
        Termination::Registration ra = termination.add(add_name, &a);
        Termination::Registration rb = termination.add(add_name, &b);
        Termination::Registration rc = termination.add(add_name, &c);
        rb.clear();
        end_on_console_control(GetParam().event);
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(CONTROL_EXIT), "");
    EXPECT_EQ(trace.read(), "ca");
}

INSTANTIATE_TEST_SUITE_P(Events, ControlEvents,
                         testing::Values(EventCase{"ctrl_c", CTRL_C_EVENT},
                                         EventCase{"ctrl_break", CTRL_BREAK_EVENT},
                                         EventCase{"close", CTRL_CLOSE_EVENT},
                                         EventCase{"log_off", CTRL_LOGOFF_EVENT},
                                         EventCase{"shut_down", CTRL_SHUTDOWN_EVENT}),
                         [](const auto& info) { return std::string(info.param.name); });

void add_to_text(void* context) {
    *static_cast<std::string*>(context) += 'x';
}

TEST(ConsoleControl, AnyOtherEventIsLeftToTheNextHandler) {
    Termination termination;
    std::string trace;
    Termination::Registration r = termination.add(add_to_text, &trace);
    EXPECT_FALSE(end_on_console_control(7));
    EXPECT_EQ(trace, "");
}

struct RaisedCase {
    const char* name;
    std::function<void(PseudoConsole&)> raise;
    const char* not_under_wine = nullptr;  // why wine cannot raise it, if it cannot
};

bool under_wine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class RaisedByTheConsole : public testing::TestWithParam<RaisedCase> {};

// In a console of its own, the child process takes an event as the console
// sends it: the handler is installed, and it ends the run.
TEST_P(RaisedByTheConsole, EndsTheRunAfterTheCleanups) {
    if (GetParam().not_under_wine && under_wine()) GTEST_SKIP() << GetParam().not_under_wine;
    DeathTrace trace;
    auto child = [&] {
        PseudoConsole console;
        if (!console.ready()) std::_Exit(2);
        Termination termination;
        Named a{&trace, 'a'};
        Termination::Registration ra = termination.add(add_name, &a);
        GetParam().raise(console);
        wait_for_the_end();
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(CONTROL_EXIT), "");
    EXPECT_EQ(trace.read(), "a");
}

INSTANTIATE_TEST_SUITE_P(
    Events, RaisedByTheConsole,
    testing::Values(
        RaisedCase{"ctrl_c", [](PseudoConsole&) { GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); }},
        RaisedCase{"ctrl_break",
                   [](PseudoConsole&) { GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0); },
                   "wine 8 delivers no Ctrl+Break from GenerateConsoleCtrlEvent"},
        RaisedCase{"console_closed",
                   [](PseudoConsole& console) { console.close_with_this_process_in_it(); },
                   "wine 8 sends no close event to the processes in a pseudo console it closes"},
        // Typed while the tool's console reads keys: a signal, not a key.
        RaisedCase{"ctrl_c_typed",
                   [](PseudoConsole& console) {
                       constexpr ScreenSize LAYOUT{80, 25};  // nothing is drawn
                       auto tool = open_console_on(*Termination::active(), console.input(),
                                                   console.output(), LAYOUT);
                       if (!tool) std::_Exit(4);
                       console.type_key('C', '\x03');
                       KeyEvent event;
                       tool->read_events(&event, 1);
                       std::_Exit(5);  // a key was read: Ctrl+C did not end the run
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
