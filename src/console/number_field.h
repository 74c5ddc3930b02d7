#pragma once

#include "console/entry_fields.h"

class Console;

// Reads one value of `field` into `text`: up to 10 characters echoed on the
// field's row, ended by Enter and checked. Returns 1 when the text is accepted,
// -1 when it is refused (after a 4-second error line), aborted by a key, or when
// input has ended.
int read_number_field(Console& console, const EntryField& field,
                      char (&text)[EntryTexts::MAX_CHARS + 1]);
