// The input of the terminal console: the bytes read as they come, decoded
// into key events, with the keyboard protocol's presses and releases.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/terminal/linux/curses_console.h"

// Waits up to `timeout_ms` (-1: without end) for input bytes and decodes them
// into key events.
CursesConsole::Input CursesConsole::pump_input(int timeout_ms) {
    pollfd input{input_fd_, POLLIN, 0};
    const int ready = poll(&input, 1, timeout_ms);
    if (ready == 0) return Input::TIMED_OUT;
    if (ready < 0) return Input::TAKEN;  // a signal: a resize is drawn at the next turn
    if (input.revents & (POLLERR | POLLNVAL)) return Input::ENDED;
    // The keys are taken at the size the terminal has as they come, when a
    // resize came with them.
    if (modes_.resize_pending()) follow_resize();
    char bytes[256];
    const ssize_t count = ::read(input_fd_, bytes, sizeof bytes);
    if (count == 0) return Input::ENDED;  // end of input: the terminal hung up
    if (count < 0) return errno == EINTR || errno == EAGAIN ? Input::TAKEN : Input::ENDED;
    std::vector<DecodedInput> inputs;
    decoder_.feed(bytes, static_cast<size_t>(count), inputs);
    for (const DecodedInput& input : inputs) {
        const int signal_number = signal_of(input);
        if (signal_number < 0) continue;  // the release of such a key: its press was not given
        if (signal_number > 0 && !draining_) {
            // As the terminal's own interrupt, quit and suspend characters do,
            // which also drop the input that follows them.
            raise_from_key(signal_number);
            decoder_.clear();
            break;
        }
        if (signal_number == 0) take_input(input);
    }
    return Input::TAKEN;
}

void CursesConsole::take_input(const DecodedInput& input) {
    using Kind = DecodedInput::Kind;
    const auto same_key = [&input](const DecodedInput& k) { return k.code == input.code; };
    if (keyboard_.take_reply(input)) return;
    switch (input.kind) {
        case Kind::KEYBOARD_FLAGS:
        case Kind::DEVICE_ATTRIBUTES: return;
        case Kind::KEY:
            queue_event({input.key, true, input.character});
            queue_event({input.key, false, input.character});  // no release is reported
            return;
        case Kind::PRESS:
            queue_event({input.key, true, input.character});
            if (!keyboard_.releases_reported()) {
                queue_event({input.key, false, input.character});
            } else if (std::none_of(keys_down_.begin(), keys_down_.end(), same_key)) {
                keys_down_.push_back(input);  // a repeat adds nothing
            }
            return;
        case Kind::RELEASE: {
            // Only for a press given: a release whose press came before the
            // push, or was made up, or dropped, is no event.
            const auto down = std::find_if(keys_down_.begin(), keys_down_.end(), same_key);
            if (down == keys_down_.end()) return;
            queue_event({down->key, false, down->character});
            keys_down_.erase(down);
            return;
        }
    }
}

int CursesConsole::do_read_events(KeyEvent* events, int capacity) {
    if (capacity <= 0) return 0;
    for (;;) {
        while (!events_.empty()) {
            const QueuedEvent queued = events_.front();
            events_.pop_front();
            // A key typed while the notice hid the screen types nothing: the
            // operator could not see what it would do. The last wait takes it.
            if (queued.under_notice && !waiting_for_key()) continue;
            // One event per read: the key's press, then its release.
            events[0] = queued.event;
            return 1;
        }
        present();
        const bool escape_delay = waiting_for_key() && decoder_.key_pending();
        const Input input = pump_input(escape_delay ? ESCAPE_DELAY_MS : -1);
        if (input == Input::ENDED) break;
        if (input == Input::TIMED_OUT && escape_delay) {
            // Escape alone, or a key whose other bytes are lost: a key press all the same.
            decoder_.clear();
            queue_event({vk::OTHER, true});
            queue_event({vk::OTHER, false});
        }
    }
    return -1;
}

// The bytes already there are read through the decoder and their keys dropped,
// rather than discarded unread: a terminal reply or a sequence that is still
// coming is then still known as one, and its rest types nothing.
void CursesConsole::flush_input() {
    while (pump_input(0) == Input::TAKEN) {
    }
    events_.clear();
    keys_down_.clear();  // their releases are dropped with their presses
}

// Under the keyboard protocol the keys are read meanwhile, so that those that
// raise a signal do so at once; the keys read are dropped by the next flush.
void CursesConsole::sleep_ms(int milliseconds) {
    present();
    const int64_t end = console_clock_ns() + int64_t{milliseconds} * 1'000'000;
    bool input_open = true;
    for (int64_t left = end - console_clock_ns(); left > 0; left = end - console_clock_ns()) {
        if (input_open && keyboard_.pushed()) {
            const int left_ms = static_cast<int>((left + 999'999) / 1'000'000);
            input_open = pump_input(left_ms) != Input::ENDED;
        } else {
            timespec pause{static_cast<time_t>(left / 1'000'000'000),
                           static_cast<long>(left % 1'000'000'000)};
            nanosleep(&pause, nullptr);
        }
        if (modes_.resize_pending() || modes_.continue_pending()) present();
    }
}

// Under the keyboard protocol Ctrl+C is a key report, not an interrupt: while
// the tool draws and reads no keys (generating), the keys are looked at once a
// frame, so that those that raise a signal do so at once.
void CursesConsole::after_change_frame() {
    if (keyboard_.pushed()) pump_input(0);
}
