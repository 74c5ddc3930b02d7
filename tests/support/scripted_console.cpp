#include "support/scripted_console.h"

#include <algorithm>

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

void ScriptedConsole::type_at_prompts(const std::vector<const char*>& texts) {
    for (const char* text : texts) after_flush().queue_text(text);
}

int ScriptedConsole::do_read_events(KeyEvent* events, int capacity) {
    if (waiting_for_key()) {
        ++key_wait_reads;
        if (on_key_wait) on_key_wait();
    }
    std::deque<Read>& pending = batches_.front();
    if (pending.empty()) return -1;  // a flush would bring more, but nothing can come now
    Read read = std::move(pending.front());
    pending.pop_front();
    const int n = std::min(capacity, static_cast<int>(read.size()));
    std::copy(read.begin(), read.begin() + n, events);
    return n;
}

void ScriptedConsole::flush_input() {
    batches_.front().clear();
    if (batches_.size() > 1) batches_.pop_front();
}

void ScriptedConsole::sleep_ms(int milliseconds) {
    screen_during_sleep = screen_;
    slept_ms += milliseconds;
}
