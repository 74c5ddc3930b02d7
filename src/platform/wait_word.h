#pragma once

#include <atomic>
#include <cstdint>

// Sleeping on a 32-bit word until another thread of the process changes it and
// wakes the word: the one blocking primitive the in-process pipes are built on.
// A wait may end early or for no reason, so callers test their condition again.
// And the processor a thread runs on, so that a waiting thread can tell whether
// the thread it waits for shares its processor. And a barrier that one thread
// runs on behalf of all, so that the others' hot paths need no fence.

// Blocks while `word` holds `expected`, for at most `timeout_ms` milliseconds
// (negative: no limit). Returns false only when the time ran out.
bool wait_word(const std::atomic<uint32_t>& word, uint32_t expected, int timeout_ms);

// Wakes one thread blocked in wait_word on `word`, if any.
void wake_one(const std::atomic<uint32_t>& word);

// Wakes every thread blocked in wait_word on `word`.
void wake_all(const std::atomic<uint32_t>& word);

// The number of the processor the calling thread runs on now; the thread may
// move at any time, so this is a hint.
int current_processor();

// Prepares process_barrier() for this process; false when the system has none,
// and process_barrier() must then not be relied on. Call before relying on it.
bool process_barrier_ready();

// A full memory barrier on every thread of the process: each one running now is
// made to execute one, and one not running executed one when it stopped. So a
// store another thread made before a compiler barrier is visible to the caller
// on return, or that thread's loads after the barrier see the caller's stores.
void process_barrier();
