#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "gcode/bed_centre.h"
#include "gcode/entry_texts.h"
#include "support/move_measure.h"

// One pass over the whole object is a second or more of generation: the
// checks that read whole objects share one pass per set of entries, made once
// per test process with everything those checks read, instead of one pass each.

// The entries of a pass: the texts as typed, the bed centre and the clock.
struct PassEntries {
    const char* z_start;
    const char* heat_temp;
    const char* speed;
    BedCentre centre = {};
    std::time_t epoch = 0;
};

// What a pass works out besides its line checks, which every pass makes.
enum PassWants : unsigned { PASS_LINES = 0, PASS_DIGEST = 1, PASS_MEASURE = 2 };

// What one pass over the whole object showed, written by write_object() with
// the local time zone UTC.
struct ObjectPass {
    EntryTexts texts;
    unsigned made = 0;  // the PassWants worked out
    long lines = 0;
    long unterminated = 0;        // lines not ending in '\n'
    long bad_bytes = 0;           // lines holding '\r' or '\0'
    long longer_than_a_read = 0;  // lines of more than 63 bytes
    uint64_t bytes = 0;
    float final_e = 0.0f;     // the emitter's extrusion after the last line
    bool paths_kept = false;  // the front left path bit for bit as built, after the pass
    std::string sha256;       // of the whole file (PASS_DIGEST)
    MoveMeasure measure;      // every line measured (PASS_MEASURE)
};

// Notes, before any test runs, that the tests of `suite` read `wants` of the
// pass for `entries`: when a test of that suite is to run in this process, the
// pass is made once with all that it needs. Returns true, for a static initialiser.
bool plan_pass(const char* suite, const PassEntries& entries, unsigned wants);

// The pass for `entries`, made on first use with `wants` and whatever the
// suites to run have planned for it, then kept for the rest of the process.
const ObjectPass& object_pass(const PassEntries& entries, unsigned wants);
