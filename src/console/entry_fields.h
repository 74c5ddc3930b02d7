#pragma once

#include <string_view>

#include "console/layout.h"
#include "gcode/entry_texts.h"

// The three kinds of entry field, with their characters and ranges.
enum FieldKind { FIELD_Z_START = 0, FIELD_HEAT_TEMP = 1, FIELD_SPEED = 2 };

// One value asked on the entry screen: where, how, and what it accepts.
struct EntryField {
    int row;
    std::string_view prompt;  // ISO 8859-1, written at LABEL_COLUMN
    double low;               // the accepted range, both bounds included
    double high;
    bool signs_allowed;                                   // "-" and "." are characters, not aborts
    char (EntryTexts::*text)[EntryTexts::MAX_CHARS + 1];  // the text it fills

    // Where the first typed character goes: two columns after the prompt.
    constexpr int echo_column() const {
        return LABEL_COLUMN + static_cast<int>(prompt.size()) + PROMPT_GAP;
    }
};

// The fields in the order they are asked, which is the order of their kinds.
inline constexpr EntryField ENTRY_FIELDS[] = {
    {16, "Entrez valeur calibrage plateau (valeur comprise entre -40.000 et 200.000):", -40.0,
     200.0, true, &EntryTexts::z_start_text},
    {17, "Entrez valeur temp\xE9rature chauffe (d\xE9pend du filament comprise entre 170 et 270):",
     170.0, 270.0, false, &EntryTexts::heat_temp_text},
    {18, "Entrez valeur vitesse d'impression (300 fortement conseill\xE9 maximum 600):", 80.0,
     600.0, false, &EntryTexts::speed_text},
};

// The field of kind `kind`.
constexpr const EntryField& entry_field(FieldKind kind) {
    return ENTRY_FIELDS[kind];
}
