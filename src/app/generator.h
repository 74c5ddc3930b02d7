#pragma once

#include <string>

#include "channel/channel.h"
#include "gcode/bed_centre.h"
#include "gcode/entry_texts.h"

// What the generator thread needs: its own copy of the entry texts, where the
// bed's centre is and the channel's name.
struct GeneratorJob {
    EntryTexts texts;
    BedCentre centre;
    std::string pipe_name = PIPE_NAME;
};

// The generator thread: builds the paths, opens the channel, sends the whole
// object and the end marker. Returns 0, or -1 when the channel cannot be opened.
int generator_main(GeneratorJob& job);
