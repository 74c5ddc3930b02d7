/*
 * Runs the keyboard protocol on one terminal by writing fixed escape strings to the output
 * descriptor and reading the replies the decoder reports. query stores the pop bytes in the shared
 * TerminalRestore and asks for both the flags and the device attributes. take_reply marks a flags
 * reply as answered, and a device attributes reply with no flags reply before it makes the
 * terminal LEGACY. push_when_answered then pushes and asks for the flags again; that reply moves
 * PUSHED to ACTIVE and records whether releases come. A zero pop_length in the restore means the
 * flags are not pushed.
 */
#include "platform/terminal/linux/keyboard_protocol.h"

#include <unistd.h>

#include <cstring>

namespace {

// Where the terminal speaks the protocol, every key is reported as an escape
// code with its base-layout key, its releases and its text (1 + 2 + 4 + 8 +
// 16), and the flags are queried again to learn whether releases will come.
constexpr char QUERY[] = "\033[?u\033[c";
constexpr char PUSH[] = "\033[>31u";
constexpr char FLAGS_QUERY[] = "\033[?u";
constexpr char POP[] = "\033[<u";
constexpr char ATTRIBUTES_QUERY[] = "\033[c";
constexpr uint32_t REPORTS_RELEASES = 2;

template <size_t N>
void write_text(int fd, const char (&text)[N]) {
    // N - 1 leaves out the array's terminating NUL.
    ssize_t ignored = ::write(fd, text, N - 1);
    (void)ignored;
}

}  // namespace

void KeyboardProtocol::query() {
    // The bytes are copied now, but pop_length stays zero until push, so nothing pops before a
    // push.
    std::memcpy(restore_.pop, POP, sizeof POP - 1);
    write_text(output_fd_, QUERY);
}

bool KeyboardProtocol::take_reply(const DecodedInput& input) {
    switch (input.kind) {
        case DecodedInput::Kind::KEYBOARD_FLAGS:
            if (state_ == State::QUERIED) {
                answered_ = true;
            } else if (state_ == State::PUSHED) {
                state_ = State::ACTIVE;
                releases_reported_ = (input.code & REPORTS_RELEASES) != 0;
            }
            return true;
        case DecodedInput::Kind::DEVICE_ATTRIBUTES:
            // The terminal answers in order, so a flags reply, if one is coming, arrives before
            // this one.
            if (state_ == State::QUERIED && !answered_) state_ = State::LEGACY;
            awaiting_mark_ = false;
            return true;
        default: return false;
    }
}

void KeyboardProtocol::push_when_answered() {
    if (!answered_ || state_ != State::QUERIED) return;
    state_ = State::PUSHED;
    push();
    write_text(output_fd_, FLAGS_QUERY);
}

void KeyboardProtocol::push() {
    restore_.pop_length.store(sizeof POP - 1);
    write_text(output_fd_, PUSH);
}

bool KeyboardProtocol::pushed() const {
    return (state_ == State::PUSHED || state_ == State::ACTIVE) && restore_.pop_length.load() != 0;
}

bool KeyboardProtocol::pop_and_mark() {
    if (!write_pop(restore_)) return false;
    awaiting_mark_ = true;
    write_text(output_fd_, ATTRIBUTES_QUERY);
    return true;
}

bool KeyboardProtocol::push_again_after_stop() {
    // A nonzero pop_length means the flags are still pushed, so nothing needs pushing again.
    if ((state_ != State::PUSHED && state_ != State::ACTIVE) || restore_.pop_length.load() != 0)
        return false;
    push();
    return true;
}
