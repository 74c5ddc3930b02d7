#pragma once

#include "console/entry_fields.h"

class Console;

// Why a text is not taken by a field; ACCEPTED when it is.
enum class FieldRefusal {
    ACCEPTED,
    CHARACTER,     // a character the field does not take (or that ends its entry)
    LENGTH,        // as many characters as make the field start over, or more
    SECOND_MINUS,  // a "-" after a leading "-"
    SECOND_POINT,  // a second decimal point
    RANGE,         // a number outside the field's range
};

// The checks of a finished text, in the order the field makes them when Enter
// ends its typing: a second "-", a second ".", the range.
FieldRefusal check_finished_text(const char* text, const EntryField& field);

// Takes `typed` as if its characters had been typed in the field, then Enter:
// each must be one the field takes ("," gives "."), fewer than make the field
// start over, and the finished text must pass its checks. Fills `text` with what
// the field would hold, and returns why it is refused or ACCEPTED.
FieldRefusal take_typed_text(const char* typed, const EntryField& field,
                             char (&text)[EntryTexts::MAX_CHARS + 1]);

// Reads one value of `field` into `text`: up to 10 characters echoed on the
// field's row, ended by Enter and checked. Returns 1 when the text is accepted,
// -1 when it is refused (after a 4-second error line), aborted by a key, or when
// input has ended.
int read_number_field(Console& console, const EntryField& field,
                      char (&text)[EntryTexts::MAX_CHARS + 1]);
