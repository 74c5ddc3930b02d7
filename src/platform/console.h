#pragma once

#include <cstdint>
#include <memory>

#include "platform/keys.h"
#include "platform/screen_buffer.h"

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

    virtual void set_title(const char* title) = 0;
    virtual void set_cursor_visible(bool visible) = 0;
    // Blocks until at least one event is there and takes up to `capacity` of
    // them; returns their count, or -1 when input has ended for good.
    virtual int read_events(KeyEvent* events, int capacity) = 0;
    // Drops every pending event.
    virtual void flush_input() = 0;
    virtual void sleep_ms(int milliseconds) = 0;
    // Waits for one key press, showing nothing.
    virtual void wait_for_key() = 0;

protected:
    // Called after every change of the buffer.
    virtual void screen_changed() {}

    ScreenBuffer screen_;
    bool input_ended_ = false;
};

// Sets up the terminal on standard input and output. Returns null when either
// is not a terminal or the terminal cannot be used.
std::unique_ptr<Console> open_terminal_console();
