/*
 * Hands out scripted key reads kept in batches: the front batch's reads are given one per read,
 * and each later batch joins the front one once its condition holds. flush_input drops the pending
 * reads, then lets a flush-gated next batch join, while screen_changed lets every next batch whose
 * text now shows join, one after another. The queue helpers turn keys and text into press and
 * release reads added to the last batch.
 */
#include "support/scripted_console.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "support/screen_text.h"

// Digits map in order from DIGIT_0, so '7' gives DIGIT_0 + 7; any character not listed gives
// vk::OTHER.
uint16_t key_for(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint16_t>(vk::DIGIT_0 + (c - '0'));
    switch (c) {
        case '-': return vk::OEM_MINUS;
        case '.': return vk::OEM_PERIOD;
        case ',': return vk::OEM_COMMA;
        case '\n': return vk::RETURN;
        default: return vk::OTHER;
    }
}

void ScriptedConsole::queue_events(const std::vector<KeyEvent>& events) {
    for (const KeyEvent& event : events) queue_read({event});
}

void ScriptedConsole::queue_keys(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) {
        queue_read({{key, true}});
        queue_read({{key, false}});
    }
}

void ScriptedConsole::queue_text(const char* typed) {
    std::vector<uint16_t> keys;
    for (const char* p = typed; *p; ++p) keys.push_back(key_for(*p));
    queue_keys(keys);
}

ScriptedConsole& ScriptedConsole::after_flush() {
    batches_.emplace_back();
    return *this;
}

ScriptedConsole& ScriptedConsole::once_shown(int column, int row, std::string text) {
    Batch& batch = batches_.emplace_back();
    batch.shown = std::move(text);
    batch.column = column;
    batch.row = row;
    return *this;
}

void ScriptedConsole::type_after_flush(const std::vector<const char*>& texts) {
    after_flush();
    for (const char* text : texts) queue_text(text);
}

// A next batch exists only with two or more batches. With an empty shown it arrives only on a
// flush; otherwise the cells at its position are compared, for example 5 cells for a 5-character
// text.
bool ScriptedConsole::next_batch_arrived(bool flushed) const {
    if (batches_.size() < 2) return false;
    const Batch& next = batches_[1];
    if (next.shown.empty()) return flushed;
    const int length = static_cast<int>(next.shown.size());
    return text_at(screen_, next.column, next.row, length) == next.shown;
}

// The read is taken whole and at most capacity of its events are copied: capacity 1 against a read
// of 2 returns 1, and the second event is not given later.
int ScriptedConsole::do_read_events(KeyEvent* events, int capacity) {
    if (waiting_for_key()) {
        ++key_wait_reads;
        if (on_key_wait) on_key_wait();
    }
    std::deque<Read>& pending = batches_.front().reads;
    if (pending.empty()) return -1;  // more may be scripted, but nothing can come now
    Read read = std::move(pending.front());
    pending.pop_front();
    const int n = std::min(capacity, static_cast<int>(read.size()));
    std::copy(read.begin(), read.begin() + n, events);
    return n;
}

// The arriving reads go after the pending ones, keeping their order, and erasing index 1 makes the
// batch after it the next one.
void ScriptedConsole::take_next_batch() {
    std::deque<Read>& pending = batches_.front().reads;
    std::deque<Read>& arriving = batches_[1].reads;
    std::move(arriving.begin(), arriving.end(), std::back_inserter(pending));
    batches_.erase(batches_.begin() + 1);
}

void ScriptedConsole::flush_input() {
    batches_.front().reads.clear();
    // Only one flush-gated batch joins per flush, so each after_flush needs its own flush_input.
    if (next_batch_arrived(true)) take_next_batch();
}

// The loop lets a chain of once_shown batches whose texts already show all join at once; a
// flush-gated batch never joins here, because flushed is false.
void ScriptedConsole::screen_changed() {
    while (next_batch_arrived(false)) take_next_batch();
}

// Nothing waits: the screen is copied and the milliseconds are added to the total.
void ScriptedConsole::sleep_ms(int milliseconds) {
    screen_during_sleep = screen_;
    slept_ms += milliseconds;
}
