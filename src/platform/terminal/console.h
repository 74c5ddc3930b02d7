#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/process/termination.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/screen_buffer.h"

// The console the operator sees: a screen buffer written at a cursor, and key
// events. Output goes to the buffer; an implementation shows it.
class Console {
public:
    virtual ~Console() = default;

    void move_cursor(int column, int row) { screen_.move_cursor(column, row); }
    void set_attribute(uint16_t attribute) { screen_.set_attribute(attribute); }
    // Writes `length` ISO 8859-1 bytes at the cursor.
    void write(const char* text, int length) {
        screen_.write(text, length);
        screen_changed();
    }
    // Blanks the whole screen, as "cls" does.
    void clear_screen() {
        screen_.clear();
        screen_changed();
    }
    const ScreenBuffer& screen() const { return screen_; }
    // True once read_events has found that no input will ever come.
    bool input_ended() const { return input_ended_; }

    // Blocks until at least one event is there and takes up to `capacity` of
    // them; returns their count, or -1 when input has ended for good.
    int read_events(KeyEvent* events, int capacity) {
        if (unread_ && capacity > 0) {
            events[0] = *unread_;
            unread_.reset();
            return 1;
        }
        const int count = do_read_events(events, capacity);
        if (count < 0) input_ended_ = true;
        return count;
    }
    // Puts `event`, read before its reader was there, back as the next event
    // read_events returns; flush_input does not drop it.
    void unread(const KeyEvent& event) { unread_ = event; }
    // Drops the event put back, when its reader will not come.
    void drop_unread() { unread_.reset(); }

    virtual void set_title(const char* title) = 0;
    virtual void set_cursor_visible(bool visible) = 0;
    // Drops every pending event.
    virtual void flush_input() = 0;
    virtual void sleep_ms(int milliseconds) = 0;
    // Waits for one key press, showing nothing: the press of any key but a
    // modifier or lock key alone, as "pause" waits; returns at the end of input.
    void wait_for_key();

protected:
    // True while wait_for_key runs: a console may then take a key whose bytes
    // stop coming for a key press.
    bool waiting_for_key() const { return waiting_for_key_; }
    // read_events as the system provides it: -1 once input has ended.
    virtual int do_read_events(KeyEvent* events, int capacity) = 0;
    // Called after every change of the buffer.
    virtual void screen_changed() {}

    ScreenBuffer screen_;

private:
    bool input_ended_ = false;
    bool waiting_for_key_ = false;
    std::optional<KeyEvent> unread_;
};

// A size on the screen, in character cells.
struct ScreenSize {
    int columns = 0;
    int rows = 0;
};

// Why no console could be opened: the cause in a few words ("no terminal on
// standard output", "TERM is not set"), and whether standard output is a
// console the operator reads.
struct ConsoleRefusal {
    std::string cause;
    bool output_is_console = false;
};

// Sets up the console on standard input and output, to be put back as it was
// when the console is destroyed or the run is ended from outside. Returns null
// when either is not a console (a terminal on Linux) or it cannot be used, and
// then says why in `refusal`. A screen smaller than `layout`, the cells that
// what is drawn covers, shows the size notice over its last row.
std::unique_ptr<Console> open_terminal_console(Termination& termination, ScreenSize layout,
                                               ConsoleRefusal* refusal);
