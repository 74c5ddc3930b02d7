/*
 * Paces the console's drawing: a change draws at most once per 16 ms, and present draws at once.
 */
#include "platform/terminal/system_console.h"

namespace {

constexpr int64_t FRAME_INTERVAL_NS = 16'000'000;  // at most about 60 frames a second

}  // namespace

void SystemConsole::present() {
    begin_frame();
    const uint32_t dirty = screen_.take_dirty_rows();
    for (int row = 0; row < ScreenBuffer::HEIGHT; ++row) {
        if (dirty & (1u << row)) draw_row(row);
    }
    if (notice_shown()) draw_size_notice();
    end_frame();
    last_present_ns_ = console_clock_ns();
}

void SystemConsole::screen_changed() {
    // A change within 16 ms of the last frame waits for a later present.
    if (console_clock_ns() - last_present_ns_ < FRAME_INTERVAL_NS) return;
    present();
    after_change_frame();
}
