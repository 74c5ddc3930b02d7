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

void ScriptedConsole::queue_keys(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) {
        reads_.push_back({{key, true}});
        reads_.push_back({{key, false}});
    }
}

void ScriptedConsole::queue_text(const char* typed) {
    std::vector<uint16_t> keys;
    for (const char* p = typed; *p; ++p) keys.push_back(key_for(*p));
    queue_keys(keys);
}

int ScriptedConsole::read_events(KeyEvent* events, int capacity) {
    if (reads_.empty()) {
        input_ended_ = true;
        return -1;
    }
    std::vector<KeyEvent> read = std::move(reads_.front());
    reads_.pop_front();
    const int n = std::min(capacity, static_cast<int>(read.size()));
    std::copy(read.begin(), read.begin() + n, events);
    return n;
}

void ScriptedConsole::sleep_ms(int milliseconds) {
    screen_during_sleep = screen_;
    slept_ms += milliseconds;
}

void ScriptedConsole::wait_for_key() {
    ++key_waits;
    if (!reads_.empty()) reads_.pop_front();
}

void ScriptedConsole::flush_input() {
    ++flushes;
    auto only_releases = [](const std::vector<KeyEvent>& read) {
        return std::none_of(read.begin(), read.end(), [](const KeyEvent& e) { return e.key_down; });
    };
    while (!reads_.empty() && !reads_.front().empty() && only_releases(reads_.front()))
        reads_.pop_front();
}
