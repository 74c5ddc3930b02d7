#pragma once

// A barrier that one thread runs on behalf of all, so that the others' hot
// paths need no fence.

// Prepares process_barrier() for this process; false when the system has none,
// and process_barrier() must then not be relied on. Call before relying on it.
bool process_barrier_ready();

// A full memory barrier on every thread of the process: each one running now is
// made to execute one, and one not running executed one when it stopped. So a
// store another thread made before a compiler barrier is visible to the caller
// on return, or that thread's loads after the barrier see the caller's stores.
// False when the barrier could not be run: nothing is then guaranteed.
bool process_barrier();
