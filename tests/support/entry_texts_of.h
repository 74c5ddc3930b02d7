#pragma once

#include <cstring>

#include "gcode/entry_texts.h"

// The entry texts as typed, each cut to the characters a field takes.
inline EntryTexts entry_texts_of(const char* z_start, const char* heat_temp, const char* speed) {
    EntryTexts texts;
    std::strncpy(texts.z_start_text, z_start, EntryTexts::MAX_CHARS);
    std::strncpy(texts.heat_temp_text, heat_temp, EntryTexts::MAX_CHARS);
    std::strncpy(texts.speed_text, speed, EntryTexts::MAX_CHARS);
    return texts;
}
