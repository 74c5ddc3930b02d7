#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/console.h"

// A console whose key events come from a script, one scripted read at a time.
// As on a real console, flush_input drops every pending event: keys meant for
// a prompt are queued after_flush(), so that they arrive once the prompt has
// flushed the input, or once_shown(), so that they arrive as soon as the
// prompt shows. Every change of the screen shows at once, the soonest a real
// console may show it. When the script runs out, input has ended: nothing
// blocks.
class ScriptedConsole : public Console {
public:
    // Queues one read returning these events together.
    void queue_read(std::vector<KeyEvent> events) {
        batches_.back().reads.push_back(std::move(events));
    }
    // Queues a read of each event on its own, in order.
    void queue_events(const std::vector<KeyEvent>& events);
    // Queues, for each key, a read of its press and then a read of its release.
    void queue_keys(const std::vector<uint16_t>& keys);
    // queue_keys for typed text: digits, '-', '.', ',' and '\n' for Enter.
    void queue_text(const char* typed);
    // What is queued from now on arrives only after one more flush_input.
    ScriptedConsole& after_flush();
    // What is queued from now on arrives, after what came before it, as soon
    // as the screen shows `text` at (column, row): typed by an operator who
    // waits for it to show.
    ScriptedConsole& once_shown(int column, int row, std::string text);
    // Types the texts one after another once the input is flushed (at the
    // screen's start): one text per field, typed ahead without waiting.
    void type_after_flush(const std::vector<const char*>& texts);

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
    void screen_changed() override;

private:
    using Read = std::vector<KeyEvent>;
    // Reads that arrive together: on a flush, or once `shown` shows at (column, row).
    struct Batch {
        std::deque<Read> reads;
        std::string shown;  // empty: the batch arrives on a flush
        int column = 0;
        int row = 0;
    };
    // Whether the batch after the pending one arrives now, on a flush or not.
    bool next_batch_arrived(bool flushed) const;
    // Appends the reads of the batch after the pending one to the pending ones.
    void take_next_batch();

    // The first batch is pending; each later one arrives as it says.
    std::deque<Batch> batches_{1};
};

// The key that types `c` (see queue_text).
uint16_t key_for(char c);
