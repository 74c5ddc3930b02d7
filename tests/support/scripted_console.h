#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"

// A console whose key events come from a script, one scripted read at a time.
// As on a real console, flush_input drops every pending event: keys meant for
// a prompt are queued after_flush(), so that they arrive once the prompt has
// flushed the input. When the script runs out, input has ended: nothing blocks.
class ScriptedConsole : public Console {
public:
    // Queues one read returning these events together.
    void queue_read(std::vector<KeyEvent> events) { batches_.back().push_back(std::move(events)); }
    // Queues a read of each event on its own, in order.
    void queue_events(const std::vector<KeyEvent>& events);
    // Queues, for each key, a read of its press and then a read of its release.
    void queue_keys(const std::vector<uint16_t>& keys);
    // queue_keys for typed text: digits, '-', '.', ',' and '\n' for Enter.
    void queue_text(const char* typed);
    // What is queued from now on arrives only after one more flush_input.
    ScriptedConsole& after_flush();
    // Types each text after a flush: one text per prompt, in order.
    void type_at_prompts(const std::vector<const char*>& texts);

    void set_title(const char* t) override { title = t; }
    void set_cursor_visible(bool visible) override { cursor_visible = visible; }
    void flush_input() override;
    void sleep_ms(int milliseconds) override;

    std::string title;
    bool cursor_visible = true;
    int slept_ms = 0;
    // The reads made while waiting for a key.
    int key_wait_reads = 0;
    // Called at each read made while waiting for a key, before it is answered,
    // when set: what happens meanwhile.
    std::function<void()> on_key_wait;
    // The screen as it was when the last pause began.
    ScreenBuffer screen_during_sleep;

protected:
    int do_read_events(KeyEvent* events, int capacity) override;

private:
    using Read = std::vector<KeyEvent>;
    // The first batch is pending; each later one arrives after one more flush.
    std::deque<std::deque<Read>> batches_{1};
};

// The key that types `c` (see queue_text).
uint16_t key_for(char c);
