#pragma once

#include <atomic>
#include <cstdint>

// Sleeping on a 32-bit word until another thread of the process changes it and
// wakes the word. A wait may end early or for no reason, so callers test their
// condition again.

// Blocks while `word` holds `expected`, for at most `timeout_ms` milliseconds
// (negative: no limit). Returns false only when the time ran out.
bool wait_word(const std::atomic<uint32_t>& word, uint32_t expected, int timeout_ms);

// Wakes every thread blocked in wait_word on `word`.
void wake_all(const std::atomic<uint32_t>& word);
