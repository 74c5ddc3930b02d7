#pragma once

// The processor a thread runs on, so that a waiting thread can tell whether the
// thread it waits for shares its processor.

// The number of the processor the calling thread runs on now; the thread may
// move at any time, so this is a hint.
int current_processor();
