#pragma once

// The processor a thread runs on, so that a waiting thread can tell whether the
// thread it waits for shares its processor, and can leave it.

// The number of the processor the calling thread runs on now; the thread may
// move at any time, so this is a hint.
int current_processor();

// Moves the calling thread off processor `processor` onto another one it may
// run on, then lets the system move it freely again. False when there is no
// other processor, or the thread could not be moved, or not be freed again
// (it may then stay where it was moved); the caller should not try again.
bool move_to_another_processor(int processor);
