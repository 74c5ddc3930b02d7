#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

#include "platform/terminal/linux/terminal_restore.h"

// The terminal's modes while the tool owns it (no flow control, no mouse or
// focus reports, the tool's title over the operator's, the modes curses set),
// and the signals by which they change from outside: a resize, a stop from
// the keyboard and the continue after it.
class TerminalModes {
public:
    TerminalModes(int input_fd, int output_fd, TerminalRestore& restore)
        : input_fd_(input_fd), output_fd_(output_fd), restore_(restore) {}
    // Puts back the signal handlers it found.
    ~TerminalModes();
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    // Flow control off, as the program modes curses keeps: Ctrl+S would stop
    // the tool's output and, with it, the whole run.
    void turn_off_flow_control();
    // The operator's title pushed, the reports off; what a termination writes
    // to give the terminal back is `terminal_reset` and the reports off.
    void take(const std::string& terminal_reset);
    // Follows resizes, continues and stops from here on.
    void install_handlers();
    void set_title(const char* title);
    // Keeps the modes as the first drawing left them (curses sets some
    // lazily), to be applied again after a stop.
    void keep_program_modes();

    // True once a resize has come and not yet been followed; forgets it.
    bool take_resize();
    bool resize_pending() const;
    bool continue_pending() const;
    // After a continue, the shell having had the terminal: the program modes,
    // the tool's title, keypad transmit mode (`keypad_on`), the cursor's
    // visibility (`cursor_off`, empty when visible) and the reports off again.
    void take_back(const std::string& keypad_on, const std::string& cursor_off);
    // At the end: the reports off, the operator's title back.
    void give_back();

private:
    void push_title();
    void write_title();

    const int input_fd_;
    const int output_fd_;
    TerminalRestore& restore_;
    std::string title_;  // the tool's title, set again after a stop
    termios program_modes_{};
    bool program_modes_kept_ = false;
    struct sigaction resize_previous_ {};
    struct sigaction continue_previous_ {};
    bool handlers_installed_ = false;
    bool stop_installed_ = false;
};
