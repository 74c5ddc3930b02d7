// The terminal console with a terminal that speaks the kitty keyboard
// protocol, and one that does not, on a pseudo-terminal: what keys type, their
// releases, and what the end leaves to the shell.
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
#include <optional>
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
#include "support/signals_blocked.h"

namespace {

// A terminal that speaks the kitty keyboard protocol, and one that does not.
class KeyboardProtocol : public testing::Test {
protected:
    void open(TerminalAnswers answers, uint32_t supported_flags = 31) {
        terminal_ = play_terminal(termination_, answers, supported_flags);
        ASSERT_TRUE(terminal_) << "the console cannot be opened";
    }
    Console& console() { return terminal_->console(); }
    void send(const std::string& bytes) {
        terminal_->send_bytes(bytes);
        terminal_->wait_until_pending(static_cast<int>(bytes.size()));
    }
    // What the console reads, after the replies to the queries: the keyboard
    // flags are pushed once the console reads a reply and draws.
    std::vector<KeyEvent> events(int count) {
        std::vector<KeyEvent> read;
        KeyEvent event;
        while (static_cast<int>(read.size()) < count && console().read_events(&event, 1) == 1) {
            read.push_back(event);
        }
        return read;
    }
    // Reads the field in another thread, the terminal typing `bytes` once the
    // protocol is on.
    std::string typed_field(const std::string& bytes) {
        auto field = std::async(std::launch::async, [this] {
            char text[EntryTexts::MAX_CHARS + 1] = {};
            const int count = read_number_field(console(), entry_field(FIELD_Z_START), text);
            return count < 0 ? std::string("(aborted)") : std::string(text);
        });
        EXPECT_TRUE(terminal_->wait_for("query", 2)) << "the flags were not pushed and queried";
        send(bytes);
        return field.get();
    }

    Termination termination_;
    std::unique_ptr<PlayedTerminal> terminal_;
};

std::string key_event(int code, int base, int text, int modifiers = 1, int type = 1) {
    std::string s = "\033[";
    s += std::to_string(code);
    if (base != 0) s.append("::").append(std::to_string(base));
    s.append(";").append(std::to_string(modifiers)).append(":").append(std::to_string(type));
    if (text != 0) s.append(";").append(std::to_string(text));
    s += 'u';
    return s;
}
// A key pressed and released, as such a terminal reports it.
std::string stroke(int code, int base, int text, int modifiers = 1) {
    return key_event(code, base, text, modifiers, 1) + key_event(code, base, 0, modifiers, 3);
}

// A French keyboard types what its keys show: "-" on the 6 key, the digits of
// the unshifted top row, "." with Shift on the ";" key; Enter's press ends the
// field, which takes its release. The flags are pushed only after the
// terminal's answer, on the tool's screen, and popped before it is left.
TEST_F(KeyboardProtocol, AFrenchKeyboardTypesWhatItsKeysShow) {
    open(TerminalAnswers::KEYBOARD_PROTOCOL);
    const std::string keys = stroke('-', '6', '-') + stroke('&', '1', '&') + stroke(233, '2', 233) +
                             stroke(';', ',', '.', 2) + stroke('(', '5', '(') +
                             key_event(13, 0, 0) + key_event(13, 0, 0, 1, 3);
    EXPECT_EQ(typed_field(keys), "-12.5");
    EXPECT_EQ(terminal_->flags(), 31u);
    terminal_->close_console();
    const std::vector<std::string> log = terminal_->log();
    EXPECT_EQ(terminal_->flags(), 0u);
    const auto at = [&log](const std::string& entry) {
        return std::find(log.begin(), log.end(), entry) - log.begin();
    };
    const auto last_at = [&log](const std::string& entry) {
        return std::find(log.rbegin(), log.rend(), entry).base() - log.begin() - 1;
    };
    EXPECT_LT(at("query"), at("push 31"));
    EXPECT_LT(at("alternate screen"), at("push 31"));
    EXPECT_LT(at("push 31"), last_at("pop"));
    EXPECT_LT(last_at("pop"), last_at("main screen"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "pop"), 1);
}

// Releases come from the terminal where it reports them, one for each press
// (a key held while another is pressed is released later); where the flags in
// force say it does not, the console makes them up as for any terminal.
TEST_F(KeyboardProtocol, EveryPressGetsOneRelease) {
    constexpr uint16_t K7 = vk::DIGIT_0 + 7, K8 = vk::DIGIT_0 + 8, K9 = vk::DIGIT_0 + 9;
    using Events = std::vector<std::pair<uint16_t, bool>>;
    const struct {
        uint32_t supported_flags;
        Events events;
    } cases[] = {
        {31,
         {{K7, true}, {K8, true}, {K7, true}, {K7, false}, {K8, false}, {K9, true}, {K9, false}}},
        {1 | 8,
         {{K7, true}, {K7, false}, {K8, true}, {K8, false}, {K7, true}, {K7, false}, {K9, true}}},
    };
    for (const auto& c : cases) {
        open(TerminalAnswers::KEYBOARD_PROTOCOL, c.supported_flags);
        auto read = std::async(std::launch::async, [this] { return events(7); });
        ASSERT_TRUE(terminal_->wait_for("query", 2));
        // 7 down, 8 down, 7 repeats, 7 up, 8 up, a release without its press, then 9
        // as a plain character.
        send(key_event('7', 0, '7') + key_event('8', 0, '8') + key_event('7', 0, '7', 1, 2) +
             key_event('7', 0, 0, 1, 3) + key_event('8', 0, 0, 1, 3) + key_event('4', 0, 0, 1, 3) +
             "9");
        Events seen;
        for (const KeyEvent& e : read.get()) seen.emplace_back(e.virtual_key, e.key_down);
        EXPECT_EQ(seen, c.events) << "flags " << c.supported_flags;
        terminal_.reset();
    }
}

// Modifier and lock keys alone, pressed and released, do not end the last
// wait: the key after them does.
TEST_F(KeyboardProtocol, ModifierKeysAloneDoNotEndTheLastWait) {
    open(TerminalAnswers::KEYBOARD_PROTOCOL);
    auto wait = std::async(std::launch::async, [this] { console().wait_for_key(); });
    ASSERT_TRUE(terminal_->wait_for("query", 2));
    std::string keys;
    for (int code : {57441, 57442, 57443, 57447, 57448, 57449, 57453, 57358, 57360}) {
        keys += key_event(code, 0, 0, code == 57442 ? 5 : 1) + key_event(code, 0, 0, 1, 3);
    }
    terminal_->send_bytes(keys + stroke('5', 0, '5'));
    wait.get();
    const std::vector<KeyEvent> after = events(1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].virtual_key, vk::DIGIT_0 + 5);
    EXPECT_FALSE(after[0].key_down) << "the wait ended before the 5 was pressed";
}

// At the end, a key report the terminal sent before it took the pop (the
// release of the key that ended the wait) is read by the tool: the shell gets
// only what is typed after.
TEST_F(KeyboardProtocol, TheEndLeavesNoPieceOfAKeyToTheShell) {
    open(TerminalAnswers::KEYBOARD_PROTOCOL);
    auto wait = std::async(std::launch::async, [this] { console().wait_for_key(); });
    ASSERT_TRUE(terminal_->wait_for("query", 2));
    terminal_->send_bytes(key_event(57442, 0, 0, 5) + key_event('a', 0, 'a', 5));
    wait.get();
    terminal_->type_before_next_pop(key_event('a', 0, 0, 5, 3) + key_event(57442, 0, 0, 5, 3));
    terminal_->close_console();
    ASSERT_TRUE(terminal_->wait_for("pop"));
    // A line typed after the pop, in the shell's modes: the only input left.
    terminal_->send_bytes("x\r");
    terminal_->wait_until_pending(2);
    EXPECT_EQ(terminal_->unread_input(), 2);
}

// What the console does when a key comes: reads keys (the entry screen, the
// last wait), shows the error line, or draws without reading keys (generating).
enum class Stage { READING, ERROR_LINE, DRAWING };
constexpr struct {
    Stage stage;
    const char* name;
} STAGES[] = {{Stage::READING, "reading keys"},
              {Stage::ERROR_LINE, "showing the error line"},
              {Stage::DRAWING, "drawing"}};

// In a child process of its own group (a signal from the keyboard goes to the
// terminal's process group, here the caller's): the console on a terminal
// that speaks the keyboard protocol, once it has pushed the flags.
std::unique_ptr<PlayedTerminal> open_pushed(Termination& termination) {
    setpgid(0, 0);
    std::unique_ptr<PlayedTerminal> terminal =
        play_terminal(termination, TerminalAnswers::KEYBOARD_PROTOCOL);
    if (!terminal || !terminal->wait_for("attributes query")) std::_Exit(2);
    // The replies come before the 5, and the flags are pushed at the next drawing.
    terminal->send_bytes("5");
    KeyEvent event;
    while (terminal->console().read_events(&event, 1) == 1 &&
           event.virtual_key != vk::DIGIT_0 + 5) {
    }
    terminal->console().sleep_ms(0);
    if (!terminal->wait_for("query", 2)) std::_Exit(3);
    return terminal;
}

// Runs `stage` for at most 20 seconds, far beyond "at once".
void run_stage(Console& console, Stage stage) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    KeyEvent event;
    switch (stage) {
        case Stage::READING:
            while (console.read_events(&event, 1) == 1) {
                if (event.virtual_key == vk::CANCEL) std::_Exit(4);  // read as a key instead
            }
            break;
        case Stage::ERROR_LINE: console.sleep_ms(20'000); break;
        case Stage::DRAWING:
            while (std::chrono::steady_clock::now() < limit) console.write("line", 4);
            break;
    }
}

// Ctrl+C and Ctrl+\, which the terminal reports as keys instead of sending the
// interrupt and quit characters, still end the run at once by their signals,
// whatever the console is doing.
TEST(KeyboardProtocolSignals, CtrlCAndCtrlBackslashEndTheRunAtOnce) {
    const struct {
        const char* name;
        const char* key;
        int signal_number;
    } keys[] = {{"Ctrl+C", "\033[99;5u", SIGINT}, {"Ctrl+\\", "\033[92;5u", SIGQUIT}};
    for (const auto& k : keys) {
        for (const auto& s : STAGES) {
            auto child = [&k, &s] {
                Termination termination;
                std::unique_ptr<PlayedTerminal> terminal = open_pushed(termination);
                terminal->send_bytes(k.key);
                run_stage(terminal->console(), s.stage);
                std::_Exit(0);
            };
            EXPECT_EXIT(child(), testing::ExitedWithCode(128 + k.signal_number), "")
                << k.name << " while " << s.name;
        }
    }
}

int stop_reported[2] = {-1, -1};
void report_stop(int) {
    ssize_t ignored = write(stop_reported[1], "z", 1);
    (void)ignored;
    pause();  // stopped: the tool reads nothing more
}

// Ctrl+Z stops the tool at once whatever it is doing, and the shell that then
// reads the terminal gets no piece of a key report: the releases the terminal
// sent before it took the pop are read by the tool first.
TEST(KeyboardProtocolSignals, CtrlZStopsAtOnceLeavingNothingToTheShell) {
    for (const auto& s : STAGES) {
        auto child = [&s] {
            if (pipe(stop_reported) != 0) std::_Exit(2);
            Termination termination;
            std::unique_ptr<PlayedTerminal> terminal = open_pushed(termination);
            // In place of the console's own stop, which pops the flags itself.
            struct sigaction stop {};
            stop.sa_handler = report_stop;
            sigemptyset(&stop.sa_mask);
            sigaction(SIGTSTP, &stop, nullptr);
            // The check's thread never takes the stop: the handler's pause
            // would hold it there.
            std::optional<SignalsBlocked> held(std::in_place);
            auto check = std::async(std::launch::async, [&terminal] {
                pollfd stopped{stop_reported[0], POLLIN, 0};
                if (poll(&stopped, 1, 10'000) != 1) std::_Exit(5);  // no stop
                if (!terminal->wait_for("pop")) std::_Exit(6);
                // A byte typed after the pop: the shell's own, the only one left.
                terminal->send_bytes("x");
                terminal->wait_until_pending(1);
                const int unread = terminal->unread_input();
                std::_Exit(unread == 1 ? 0 : 10 + std::min(unread, 100));
            });
            held.reset();
            terminal->type_before_next_pop("\033[122;5:3u\033[57442;5:3u");
            terminal->send_bytes("\033[57442;5u\033[122;5u");
            run_stage(terminal->console(), s.stage);
            check.wait();
        };
        EXPECT_EXIT(child(), testing::ExitedWithCode(0), "") << "while " << s.name;
    }
}

// A terminal that answers only the device attributes (tmux 3.3a) gets no push,
// and its reply types nothing: the keys are read as ever.
TEST_F(KeyboardProtocol, ATerminalThatDoesNotSpeakItGetsNoPush) {
    open(TerminalAnswers::DEVICE_ATTRIBUTES);
    ASSERT_TRUE(terminal_->wait_for("attributes query"));
    send("5");
    const std::vector<KeyEvent> got = events(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].virtual_key, vk::DIGIT_0 + 5);
    EXPECT_TRUE(got[0].key_down);
    EXPECT_EQ(got[1].virtual_key, vk::DIGIT_0 + 5);
    EXPECT_FALSE(got[1].key_down);
    terminal_->close_console();
    const std::vector<std::string> log = terminal_->log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "query"), 1);
    for (const std::string& entry : log) {
        EXPECT_TRUE(entry.rfind("push", 0) != 0 && entry != "pop") << entry;
    }
}

}  // namespace
