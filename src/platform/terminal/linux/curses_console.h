#pragma once

// The console on a Linux terminal through ncursesw, in four files: the
// set-up (curses_console.cpp), the drawing (curses_drawing.cpp), the input
// (curses_input.cpp) and the keys that raise signals (curses_key_signals.cpp).
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <sys/ioctl.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/process/termination.h"
#include "platform/terminal/linux/key_decoder.h"
#include "platform/terminal/linux/keyboard_protocol.h"
#include "platform/terminal/linux/terminal_modes.h"
#include "platform/terminal/linux/terminal_restore.h"
#include "platform/terminal/system_console.h"

// Only while waiting for the last key: how long the rest of a key's bytes may
// take after an ESC, a lone ESC being the Escape key. While the values are
// typed no pause ends a key, so that a sequence split by a slow link never
// types its bytes.
constexpr int ESCAPE_DELAY_MS = 25;

// How long the keys a terminal reported under the keyboard protocol may take
// to come in after it is popped: the terminal's reply that ends them comes at
// once from any terminal that answered the query.
constexpr int DRAIN_LIMIT_MS = 1000;

// The terminal's size as the system knows it, from either descriptor; false
// when it does not (a size of 0, as a serial line or some emulators report).
bool system_size(int output_fd, int input_fd, winsize& size);

// The terminal's string for the terminfo capability `name`.
std::string capability(const char* name);

class CursesConsole final : public SystemConsole {
public:
    CursesConsole(Termination& termination, int input_fd, int output_fd, ScreenSize layout)
        : termination_(termination),
          input_fd_(input_fd),
          output_fd_(output_fd),
          layout_(layout),
          modes_(input_fd, output_fd, restore_),
          keyboard_(output_fd, restore_) {}
    // False, with the cause in `why`, when the terminal cannot be used.
    bool open(std::string& why);
    ~CursesConsole() override;

    void set_title(const char* title) override;
    void set_cursor_visible(bool visible) override;
    void flush_input() override;
    void sleep_ms(int milliseconds) override;

protected:
    int do_read_events(KeyEvent* events, int capacity) override;
    void begin_frame() override;
    void draw_row(int row) override;
    bool notice_shown() const override;
    void draw_size_notice() override;
    void end_frame() override;
    void after_change_frame() override;

private:
    void follow_resize();
    void take_back_terminal();
    void choose_characters();
    cchar_t frame_character(int column, int row, short pair) const;
    enum class Input { TAKEN, TIMED_OUT, ENDED };
    Input pump_input(int timeout_ms);
    void take_input(const DecodedInput& input);
    int signal_of(const DecodedInput& input) const;
    void raise_from_key(int signal_number);
    void pop_keyboard_and_drain();
    void release_keys_down();
    void queue_event(const KeyEvent& event) { events_.push_back({event, notice_shown()}); }

    Termination& termination_;
    const int input_fd_;
    const int output_fd_;
    const ScreenSize layout_;     // a smaller terminal shows the size notice
    FILE* input_file_ = nullptr;  // what curses is given for the two descriptors
    FILE* output_file_ = nullptr;
    bool owns_files_ = false;
    TerminalRestore restore_;
    Termination::Registration restore_registration_;
    TerminalModes modes_;
    SCREEN* terminal_ = nullptr;
    KeyDecoder decoder_;
    // A key event decoded, and whether the size notice hid the screen as it came.
    struct QueuedEvent {
        KeyEvent event;
        bool under_notice = false;
    };
    std::deque<QueuedEvent> events_;
    bool cursor_visible_ = true;
    bool colors_ = false;
    wchar_t drawn_[256] = {};  // the character each ISO 8859-1 byte is drawn as
    // The system knows the terminal's size: otherwise no size notice, whose
    // size would be made up, until a resize tells it.
    bool size_known_ = true;

    KeyboardProtocol keyboard_;
    bool draining_ = false;  // the keys typed under the protocol are read and dropped
    // The keys pressed whose releases the terminal reports and has not reported
    // yet, by the protocol's numbers: each gets its release, one only.
    std::vector<DecodedInput> keys_down_;
};
