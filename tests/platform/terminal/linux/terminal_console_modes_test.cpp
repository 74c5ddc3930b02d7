// The terminal console opened on a pseudo-terminal of its own changes the modes
// of that terminal only: the terminal of the process that opened it (its
// standard input, as for a test run from a terminal) is left exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/process/termination.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "support/console_backends.h"

namespace {

// What `stty -g` prints for the terminal on standard input.
std::string stty_settings() {
    FILE* stty = popen("stty -g", "r");
    if (!stty) return "popen failed";
    std::string settings;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, stty)) settings += buffer;
    const int status = pclose(stty);
    return status == 0 ? settings : "stty failed: " + settings;
}

struct WhileOpen {
    const char* name;
    std::function<void(ConsoleBackend&)> act;
};
void PrintTo(const WhileOpen& case_, std::ostream* out) {
    *out << case_.name;
}

class CallersTerminal : public testing::TestWithParam<WhileOpen> {
protected:
    // A terminal of the test's own becomes its standard input for the test.
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        const int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        saved_input_ = dup(STDIN_FILENO);
        ASSERT_GE(saved_input_, 0);
        ASSERT_EQ(dup2(terminal, STDIN_FILENO), STDIN_FILENO);
        close(terminal);
    }
    void TearDown() override {
        if (saved_input_ >= 0) {
            dup2(saved_input_, STDIN_FILENO);
            close(saved_input_);
        }
        if (master_ >= 0) close(master_);
    }

    int master_ = -1;
    int saved_input_ = -1;
};

std::unique_ptr<ConsoleBackend> open_terminal_backend(Termination& termination) {
    for (const BackendFactory& factory : console_backends()) {
        if (factory.name == "terminal") return factory.make(termination);
    }
    return nullptr;
}

TEST_P(CallersTerminal, IsLeftAsItWas) {
    const std::string before = stty_settings();
    ASSERT_EQ(before.rfind("stty failed", 0), std::string::npos) << before;
    {
        Termination termination;
        std::unique_ptr<ConsoleBackend> backend = open_terminal_backend(termination);
        ASSERT_TRUE(backend) << "the console cannot be opened";
        GetParam().act(*backend);
        EXPECT_EQ(stty_settings(), before) << "while the console is open";
    }
    EXPECT_EQ(stty_settings(), before) << "once the console is closed";
}

const WhileOpen CASES[] = {
    {"Nothing", [](ConsoleBackend&) {}},
    {"Drawn",
     [](ConsoleBackend& backend) {
         backend.console().clear_screen();
         backend.console().write("visor", 5);
         backend.console().set_cursor_visible(false);
     }},
    {"KeyRead",
     [](ConsoleBackend& backend) {
         backend.press_digit(7);
         KeyEvent events[2];
         EXPECT_GT(backend.console().read_events(events, 2), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Console, CallersTerminal, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<WhileOpen>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
