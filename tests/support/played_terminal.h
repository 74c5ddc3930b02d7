#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/console_backends.h"

// What the terminal on the other side of the pseudo-terminal answers.
enum class TerminalAnswers {
    NOTHING,            // no query at all
    DEVICE_ATTRIBUTES,  // only the primary device attributes, as tmux 3.3a does
    KEYBOARD_PROTOCOL,  // the kitty keyboard protocol's query too, as kitty or foot do
};

// The terminal console on a pseudo-terminal whose other side plays a terminal:
// it answers queries as told, keeps the stack of keyboard protocol flags, and
// notes what the console asked of it.
class PlayedTerminal : public ConsoleBackend {
public:
    // What the console sent, in order: "query" (CSI ? u), "attributes query"
    // (CSI c), "push N", "pop", "alternate screen", "main screen", "title push",
    // "title pop", "title set T"; every byte written so far is read first.
    virtual std::vector<std::string> log() = 0;
    // Returns once `entry` has been noted `count` times; false if it never is.
    virtual bool wait_for(const std::string& entry, int count = 1) = 0;
    // The flags in force: those on top of the stack.
    virtual uint32_t flags() = 0;
    // Destroys the console, as the end of the run does.
    virtual void close_console() = 0;
    // Bytes the terminal sends before it takes the next pop, as the keys typed
    // just before it: typed once it reads the pop, before the pop is noted.
    virtual void type_before_next_pop(const std::string& bytes) = 0;
    // How many typed bytes wait in the terminal's input, unread: what the
    // shell would read next.
    virtual int unread_input() = 0;
};

// `supported_flags`: the keyboard flags the terminal knows; a push sets only these.
std::unique_ptr<PlayedTerminal> play_terminal(Termination& termination, TerminalAnswers answers,
                                              uint32_t supported_flags = 31);
