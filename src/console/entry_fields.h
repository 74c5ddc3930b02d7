#pragma once

#include <string_view>

#include "console/layout.h"
#include "gcode/entry_texts.h"

// One value asked on the entry screen: what it accepts, and where and how it
// is asked.
struct EntryField : EntryRule {
    int row;
    std::string_view prompt;  // ISO 8859-1, written at LABEL_COLUMN

    // Where the first typed character goes: two columns after the prompt.
    constexpr int echo_column() const {
        return LABEL_COLUMN + static_cast<int>(prompt.size()) + PROMPT_GAP;
    }
};

// The fields in the order they are asked, which is the order of their kinds.
inline constexpr EntryField ENTRY_FIELDS[] = {
    {entry_rule(FIELD_Z_START), 16,
     "Entrez valeur calibrage plateau (valeur comprise entre -40.000 et 200.000):"},
    {entry_rule(FIELD_HEAT_TEMP), 17,
     "Entrez valeur temp\xE9rature chauffe (d\xE9pend du filament comprise entre 170 et 270):"},
    {entry_rule(FIELD_SPEED), 18,
     "Entrez valeur vitesse d'impression (300 fortement conseill\xE9 maximum 600):"},
};

// The field of kind `kind`.
constexpr const EntryField& entry_field(FieldKind kind) {
    return ENTRY_FIELDS[kind];
}
