// The terminal console's own key handling, on a pseudo-terminal: what the
// console contract cannot say, since only a terminal sends bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/layout.h"
#include "console/number_field.h"
#include "platform/process/termination.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/linux/terminal_console.h"
#include "support/console_backends.h"
#include "support/played_terminal.h"

namespace {

class TerminalConsole : public testing::Test {
protected:
    void SetUp() override {
        backend_ = terminal_backend().make(termination_);
        ASSERT_TRUE(backend_) << "the console cannot be opened";
    }
    Console& console() { return backend_->console(); }
    void send(const std::string& bytes) {
        backend_->send_bytes(bytes);
        backend_->wait_until_pending(static_cast<int>(bytes.size()));
    }
    KeyEvent next_event() {
        KeyEvent event;
        EXPECT_EQ(console().read_events(&event, 1), 1);
        return event;
    }
    // Runs wait_for_key; a wait that does not end within a generous limit
    // fails, and is then ended by the end of the input.
    bool wait_for_key_ends() {
        auto done = std::async(std::launch::async, [this] { console().wait_for_key(); });
        const bool ended = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!ended) {
            backend_->end_input();
            done.wait();
        }
        return ended;
    }

    Termination termination_;
    std::unique_ptr<ConsoleBackend> backend_;
};

// The last wait ends on Escape alone, as on any key, though while the values
// are typed an ESC waits for the rest of its sequence.
TEST_F(TerminalConsole, TheLastWaitEndsOnEscapeAlone) {
    send("\033");
    EXPECT_TRUE(wait_for_key_ends());
    EXPECT_FALSE(console().input_ended());
}

// A terminal reply is no key: the wait goes on to the key after it.
TEST_F(TerminalConsole, TheLastWaitIsNotEndedByATerminalReply) {
    send("\033P>|tmux 3.3a\033\\5");
    EXPECT_TRUE(wait_for_key_ends());
    const KeyEvent after = next_event();
    EXPECT_EQ(after.virtual_key, vk::DIGIT_0 + 5);
    EXPECT_FALSE(after.key_down) << "the wait ended before the 5 was pressed";
}

// A flush drops the keys typed ahead, but a reply that is still coming stays
// one: its rest types nothing.
TEST_F(TerminalConsole, AFlushKeepsAReplyThatIsStillComing) {
    send("1\033P>|tmux ");
    console().flush_input();
    send("3.3a\033\\5");
    const KeyEvent e = next_event();
    EXPECT_EQ(e.virtual_key, vk::DIGIT_0 + 5);
    EXPECT_TRUE(e.key_down);
}

// A pseudo-terminal of the test's own: the terminal's side and the tool's,
// closed at the end; -1 where it cannot be opened.
struct PseudoTerminal {
    PseudoTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        if (terminal >= 0) close(terminal);
        if (master >= 0) close(master);
    }
    int master = -1;
    int terminal = -1;
};

// Puts TERM back as it was when it goes.
class TermKept {
public:
    TermKept() : was_set_(std::getenv("TERM") != nullptr) {
        if (was_set_) term_ = std::getenv("TERM");
    }
    ~TermKept() {
        if (was_set_)
            setenv("TERM", term_.c_str(), 1);
        else
            unsetenv("TERM");
    }

private:
    bool was_set_;
    std::string term_;
};

// Without a usable terminal the console says why, and whether standard output
// is a terminal that shows it.
TEST(TerminalConsoleOpen, SaysWhyItCannot) {
    enum End { TERMINAL, PIPE };
    const struct {
        End input;
        End output;
        const char* term;  // null: TERM not set
        const char* cause;
        bool output_is_console;
    } cases[] = {
        {TERMINAL, PIPE, "xterm-256color", "no terminal on standard output", false},
        {PIPE, PIPE, "xterm-256color", "no terminal on standard output", false},
        {PIPE, TERMINAL, "xterm-256color", "no terminal on standard input", true},
        {TERMINAL, TERMINAL, nullptr, "TERM is not set", true},
        {TERMINAL, TERMINAL, "", "TERM is not set", true},
        {TERMINAL, TERMINAL, "no-such-terminal",
         "the terminal type \"no-such-terminal\" is unknown", true},
        {TERMINAL, TERMINAL, "dumb", "the terminal type \"dumb\" cannot move the cursor", true},
        // Repeated with its controls escaped: the refusal cannot retitle the window.
        {TERMINAL, TERMINAL, "\x1b]0;pwned\a\x1b[2J",
         "the terminal type \"\\e]0;pwned\\x07\\e[2J\" is unknown", true},
    };
    const PseudoTerminal pty;
    const int terminal = pty.terminal;
    ASSERT_GE(terminal, 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const TermKept term_kept;
    for (const auto& c : cases) {
        if (c.term)
            setenv("TERM", c.term, 1);
        else
            unsetenv("TERM");
        Termination termination;
        ConsoleRefusal refusal;
        auto console =
            open_terminal_console_on(termination, c.input == TERMINAL ? terminal : pipe_ends[0],
                                     c.output == TERMINAL ? terminal : pipe_ends[1],
                                     {LAYOUT_COLUMNS, LAYOUT_ROWS}, &refusal);
        EXPECT_EQ(console, nullptr) << c.cause;
        EXPECT_EQ(refusal.cause, c.cause);
        EXPECT_EQ(refusal.output_is_console, c.output_is_console) << c.cause;
    }
    close(pipe_ends[0]);
    close(pipe_ends[1]);
}

// Keys typed during the run and never read are dropped however the run ends,
// so that the shell does not run them as a command.
TEST(TerminalConsoleEnd, DropsTheKeysLeftUnread) {
    const struct {
        const char* name;
        bool by_termination;
    } cases[] = {{"at the end", false}, {"on termination", true}};
    for (const auto& c : cases) {
        Termination termination;
        std::unique_ptr<PlayedTerminal> terminal =
            play_terminal(termination, TerminalAnswers::NOTHING);
        ASSERT_TRUE(terminal) << "the console cannot be opened";
        const std::string typed = "xecho TYPED\r";
        terminal->send_bytes(typed);
        terminal->wait_until_pending(static_cast<int>(typed.size()));
        ASSERT_GT(terminal->unread_input(), 0) << c.name;
        if (c.by_termination) termination.run_cleanups();
        terminal->close_console();
        EXPECT_EQ(terminal->unread_input(), 0) << c.name;
    }
}

// A terminal description with padding (vt100's "$<2>"): every string is sent
// through tputs, so padding never shows as text, whether the tool or a
// termination gives the terminal back.
TEST(TerminalConsoleEnd, SendsNoPaddingAsText) {
    const TermKept term_kept;
    setenv("TERM", "vt100", 1);
    for (const bool by_termination : {false, true}) {
        PseudoTerminal pty;
        const int master = pty.master;
        ASSERT_GE(pty.terminal, 0);
        winsize size{};
        size.ws_col = 130;
        size.ws_row = 30;
        ioctl(master, TIOCSWINSZ, &size);
        // Reads all the console writes, until the terminal's side closes.
        auto written = std::async(std::launch::async, [master] {
            std::string bytes;
            char buffer[4096];
            for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
            return bytes;
        });
        {
            Termination termination;
            std::unique_ptr<Console> console = open_terminal_console_on(
                termination, pty.terminal, pty.terminal, {LAYOUT_COLUMNS, LAYOUT_ROWS});
            ASSERT_TRUE(console);
            console->write("x", 1);
            console->set_cursor_visible(false);
            if (by_termination) termination.run_cleanups();
        }
        close(pty.terminal);
        pty.terminal = -1;  // the reader then reads the end
        const std::string bytes = written.get();
        EXPECT_EQ(bytes.find("$<"), std::string::npos) << (by_termination ? "termination" : "end");
        EXPECT_NE(bytes.find("\033[m"), std::string::npos) << "no sgr0 sent";
    }
}

void program_handler(int) {}

// The handlers the console installs for a resize and a continue go when it
// closes, and those the program had come back.
TEST(TerminalConsoleEnd, PutsBackTheSignalHandlersItFound) {
    struct sigaction mine {};
    sigemptyset(&mine.sa_mask);
    mine.sa_handler = program_handler;
    struct sigaction before[2]{};
    const int signals[] = {SIGWINCH, SIGCONT};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(sigaction(signals[i], &mine, &before[i]), 0);
    {
        Termination termination;
        std::unique_ptr<PlayedTerminal> terminal =
            play_terminal(termination, TerminalAnswers::NOTHING);
        ASSERT_TRUE(terminal) << "the console cannot be opened";
        struct sigaction during {};
        sigaction(SIGWINCH, nullptr, &during);
        EXPECT_NE(during.sa_handler, program_handler) << "the console follows resizes";
        terminal->close_console();
    }
    for (int i = 0; i < 2; ++i) {
        struct sigaction after {};
        sigaction(signals[i], &before[i], &after);
        EXPECT_EQ(after.sa_handler, program_handler) << strsignal(signals[i]);
    }
}

void ignore_stop(int) {}

// A stop from the keyboard gives the shell the operator's title, and the
// continue takes the tool's back; at the end the operator's title comes back
// once, whether the tool or its termination gives it.
TEST(TerminalConsoleStop, GivesTheOperatorsTitleBackUntilTheContinue) {
    const struct {
        const char* name;
        int stops;
        bool continued;
        bool by_termination;
    } cases[] = {
        {"stopped and continued", 1, true, false},
        {"stopped twice", 2, true, false},
        {"ended while stopped", 1, false, true},
        {"never stopped, ended from outside", 0, false, true},
    };
    // Where the stop goes on to a handler of the program's own, this one, the
    // process does not stop.
    struct sigaction mine {};
    mine.sa_handler = ignore_stop;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    sigaction(SIGTSTP, &mine, &before);
    for (const auto& c : cases) {
        Termination termination;
        std::unique_ptr<PlayedTerminal> terminal =
            play_terminal(termination, TerminalAnswers::NOTHING);
        ASSERT_TRUE(terminal) << "the console cannot be opened";
        terminal->console().set_title("Tolvarinecraft | Norva");
        for (int i = 0; i < c.stops; ++i) {
            std::raise(SIGTSTP);
            if (c.continued) {
                std::raise(SIGCONT);
                terminal->console().sleep_ms(0);  // the console takes the terminal back
            }
        }
        if (c.by_termination) termination.run_cleanups();
        terminal->close_console();
        std::vector<std::string> titles;
        for (const std::string& entry : terminal->log()) {
            if (entry.rfind("title", 0) == 0) titles.push_back(entry);
        }
        std::vector<std::string> expected = {"title push", "title set Tolvarinecraft | Norva"};
        for (int i = 0; i < c.stops; ++i) {
            expected.push_back("title pop");
            if (c.continued) {
                expected.push_back("title push");
                expected.push_back("title set Tolvarinecraft | Norva");
            }
        }
        if (c.continued || c.stops == 0) expected.push_back("title pop");
        EXPECT_EQ(titles, expected) << c.name;
    }
    sigaction(SIGTSTP, &before, nullptr);
}

}  // namespace
