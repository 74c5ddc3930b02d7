#pragma once

// The three values the object is made from, as typed on the entry screen or
// given on the command line, and the rules of what each takes: both ways in
// read them with these rules, and the generator and the summary read the texts
// they let through.

// The three values as typed: at most 10 characters each, always zero-terminated.
struct EntryTexts {
    static constexpr int MAX_CHARS = 10;
    char z_start_text[MAX_CHARS + 1] = {};
    char heat_temp_text[MAX_CHARS + 1] = {};
    char speed_text[MAX_CHARS + 1] = {};
};

// The three values, in the order the screen asks them.
enum FieldKind { FIELD_Z_START = 0, FIELD_HEAT_TEMP = 1, FIELD_SPEED = 2 };

// What one value accepts, wherever it is typed.
struct EntryRule {
    double low;  // the accepted range, both bounds included
    double high;
    bool signs_allowed;                                   // "-" and "." are characters, not aborts
    char (EntryTexts::*text)[EntryTexts::MAX_CHARS + 1];  // the text it fills
};

// The rules in the order of their kinds.
inline constexpr EntryRule ENTRY_RULES[] = {
    {-40.0, 200.0, true, &EntryTexts::z_start_text},
    {170.0, 270.0, false, &EntryTexts::heat_temp_text},
    {80.0, 600.0, false, &EntryTexts::speed_text},
};

// The rule of the value of kind `kind`.
constexpr const EntryRule& entry_rule(FieldKind kind) {
    return ENTRY_RULES[kind];
}

// What entry_character gives for a character that ends the entry at once.
constexpr char ENTRY_ABORT = 1;
// What entry_character gives for a character that is no entry character.
constexpr char ENTRY_NOTHING = 0;

// What the typed character `typed` puts in a field that takes signs or not: a
// digit itself; "-" itself, "." and "," a "." where signs go, ENTRY_ABORT where
// they do not; ENTRY_NOTHING for any other character.
char entry_character(char typed, bool signs_allowed);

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
FieldRefusal check_finished_text(const char* text, const EntryRule& rule);

// Takes `typed` as if its characters had been typed in the field, then Enter:
// each must be one the field takes ("," gives "."), fewer than make the field
// start over, and the finished text must pass its checks. Fills `text` with what
// the field would hold, and returns why it is refused or ACCEPTED.
FieldRefusal take_typed_text(const char* typed, const EntryRule& rule,
                             char (&text)[EntryTexts::MAX_CHARS + 1]);

// The number an entry text stands for, the one reading of a text that the
// field's check, the generator and the summary share: what the "C" locale's atof
// reads (digits, at most one point, up to the first character that does not fit;
// 0 without digits), negated when the text starts with "-", so that "-" alone is
// -0.0.
double entry_value(const char* text);
