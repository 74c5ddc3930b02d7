#pragma once

class Console;

// The three kinds of entry field, with their characters and ranges.
enum FieldKind { FIELD_Z_START = 0, FIELD_HEAT_TEMP = 1, FIELD_SPEED = 2 };

// Reads one value into `text` (at least 11 bytes): up to 10 characters echoed on
// `row`, ended by Enter and checked. Returns 1 when the text is accepted, -1
// when it is refused (after a 4-second error line), aborted by a key, or when
// input has ended.
int read_number_field(Console& console, int row, char* text, FieldKind kind);
