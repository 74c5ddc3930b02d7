#pragma once

// The three values typed on the entry screen, as typed: at most 10 characters
// each, always zero-terminated.
struct EntryTexts {
    static constexpr int MAX_CHARS = 10;
    char z_start_text[MAX_CHARS + 1] = {};
    char heat_temp_text[MAX_CHARS + 1] = {};
    char speed_text[MAX_CHARS + 1] = {};
};

// The number an entry text stands for, the one reading of a text that the
// field's check, the generator and the summary share: what the "C" locale's atof
// reads (digits, at most one point, up to the first character that does not fit;
// 0 without digits), negated when the text starts with "-", so that "-" alone is
// -0.0.
double entry_value(const char* text);
