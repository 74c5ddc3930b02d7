#pragma once

#include <cstdint>

#include "platform/terminal/linux/key_decoder.h"
#include "platform/terminal/linux/terminal_restore.h"

// The kitty keyboard protocol on one terminal: queried at the start, pushed
// once the terminal has answered and the tool's screen is shown, popped at the
// end, before a stop or a signal from the keyboard, and on termination (the
// pop bytes live in the TerminalRestore, whoever comes first writes them).
class KeyboardProtocol {
public:
    KeyboardProtocol(int output_fd, TerminalRestore& restore)
        : output_fd_(output_fd), restore_(restore) {}

    // Asks whether the terminal speaks the protocol, with a device attributes
    // query that every terminal answers, so that nothing waits for a reply
    // that never comes.
    void query();
    // Takes a terminal's reply; false when `input` is none (a key).
    bool take_reply(const DecodedInput& input);
    // Pushes the flags where the terminal answered and they are not pushed
    // yet: called once the screen is the tool's, as some terminals keep one
    // stack of flags for each screen.
    void push_when_answered();
    // True while the flags are pushed: keys come as key reports, Ctrl+C too.
    bool pushed() const;
    // True where the terminal reports releases: none are made up.
    bool releases_reported() const { return releases_reported_; }

    // Pops the flags and asks the device attributes: every key the terminal
    // reported under the protocol comes before the reply, so the input up to
    // it is the tool's. False, with nothing written, when nothing was pushed.
    bool pop_and_mark();
    // True once the reply that follows the pop has come.
    bool marked_end_seen() const { return !awaiting_mark_; }
    // Pushes the flags again where a stop popped them; true when it did.
    bool push_again_after_stop();

private:
    void push();

    enum class State { QUERIED, LEGACY, PUSHED, ACTIVE };
    const int output_fd_;
    TerminalRestore& restore_;
    State state_ = State::QUERIED;
    bool answered_ = false;           // the terminal answered the query: push at the next chance
    bool releases_reported_ = false;  // from its answer to the push
    bool awaiting_mark_ = false;      // popped, the device attributes not yet back
};
