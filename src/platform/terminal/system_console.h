#pragma once

#include <cstdint>

#include "platform/terminal/console.h"

// A console on a system's screen: the buffer's changes are shown as they come,
// at most once a frame (about 60 frames a second), and at once whenever the
// system's console asks, before it waits. Each system draws the rows and the
// size notice; the frame's order and pace are the same on every system.
class SystemConsole : public Console {
protected:
    // Shows the buffer's changed rows now, and the size notice where the screen
    // is smaller than the layout.
    void present();

    // What goes before the rows: following a resize or the window, say.
    virtual void begin_frame() {}
    // Draws the row `row` of the buffer, as far as the screen shows it.
    virtual void draw_row(int row) = 0;
    // Whether the screen is smaller than the layout, which the notice then hides.
    virtual bool notice_shown() const = 0;
    // Draws the size notice over the screen's last row.
    virtual void draw_size_notice() = 0;
    // What goes after the rows: the screen's refresh, or its cursor.
    virtual void end_frame() {}
    // After a frame that a change of the buffer showed.
    virtual void after_change_frame() {}

private:
    void screen_changed() final;

    int64_t last_present_ns_ = 0;
};

// The system's monotonic clock in nanoseconds, as cheap to read as it has: the
// frame's pace reads it at every change of the buffer.
int64_t console_clock_ns();
