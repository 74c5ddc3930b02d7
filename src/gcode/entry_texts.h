#pragma once

// The three values typed on the entry screen, as typed: at most 10 characters
// each, always zero-terminated.
struct EntryTexts {
    static constexpr int MAX_CHARS = 10;
    char z_start_text[MAX_CHARS + 1] = {};
    char heat_temp_text[MAX_CHARS + 1] = {};
    char speed_text[MAX_CHARS + 1] = {};
};
