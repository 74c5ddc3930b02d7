/*
 * Turns typed characters into field text and checks a finished text against a field's rule.
 * take_typed_text passes each character through entry_character, then hands the result to
 * check_finished_text, which reads the number with entry_value.
 */
#include "gcode/entry_texts.h"

#include <cstring>

#include "platform/text/c_locale.h"

char entry_character(char typed, bool signs_allowed) {
    if (typed >= '0' && typed <= '9') return typed;
    if (typed == '-') return signs_allowed ? '-' : ENTRY_ABORT;
    // A comma becomes a point, so "1,5" typed in the height field is held as "1.5".
    if (typed == '.' || typed == ',') return signs_allowed ? '.' : ENTRY_ABORT;
    return ENTRY_NOTHING;
}

FieldRefusal check_finished_text(const char* text, const EntryRule& rule) {
    if (text[0] == '-' && std::strchr(text + 1, '-')) return FieldRefusal::SECOND_MINUS;
    if (const char* point = std::strchr(text, '.'); point && std::strchr(point + 1, '.'))
        return FieldRefusal::SECOND_POINT;
    const double value = entry_value(text);
    // The negated test also refuses a value that compares false both ways; both bounds pass.
    if (!(value >= rule.low && value <= rule.high)) return FieldRefusal::RANGE;
    return FieldRefusal::ACCEPTED;
}

FieldRefusal take_typed_text(const char* typed, const EntryRule& rule,
                             char (&text)[EntryTexts::MAX_CHARS + 1]) {
    // Zeroing first keeps the text terminated, even after an early return.
    std::memset(text, 0, sizeof text);
    for (int position = 0; typed[position] != '\0'; ++position) {
        // The field starts over at its tenth character: no finished text has that many.
        if (position == EntryTexts::MAX_CHARS - 1) return FieldRefusal::LENGTH;
        const char effect = entry_character(typed[position], rule.signs_allowed);
        // Both kinds refuse alike: "-" in the temperature field gives ENTRY_ABORT and CHARACTER.
        if (effect == ENTRY_ABORT || effect == ENTRY_NOTHING) return FieldRefusal::CHARACTER;
        text[position] = effect;
    }
    return check_finished_text(text, rule);
}

double entry_value(const char* text) {
    // The sign is taken apart so that "-" alone, or "-" before a zero, is -0.0.
    if (text[0] == '-') return -c_locale_atof(text + 1);
    return c_locale_atof(text);
}
