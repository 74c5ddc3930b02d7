#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"

// A console whose key events come from a script, one scripted read at a time.
// When the script runs out, input has ended: nothing ever blocks.
class ScriptedConsole : public Console {
public:
    // Queues one read returning these events together.
    void queue_read(std::vector<KeyEvent> events) { reads_.push_back(std::move(events)); }
    // Queues, for each key, a read of its press and then a read of its release.
    void queue_keys(const std::vector<uint16_t>& keys);
    // queue_keys for typed text: digits, '-', '.', ',' and '\n' for Enter.
    void queue_text(const char* typed);

    void set_title(const char* t) override { title = t; }
    void set_cursor_visible(bool visible) override { cursor_visible = visible; }
    int read_events(KeyEvent* events, int capacity) override;
    // Drops the releases already pending: a key's release comes with its press.
    void flush_input() override;
    void sleep_ms(int milliseconds) override;
    void wait_for_key() override;

    std::string title;
    bool cursor_visible = true;
    int flushes = 0;
    int slept_ms = 0;
    int key_waits = 0;
    // The screen as it was when the last pause began.
    ScreenBuffer screen_during_sleep;

private:
    std::deque<std::vector<KeyEvent>> reads_;
};

// The key that types `c` (see queue_text).
uint16_t key_for(char c);
