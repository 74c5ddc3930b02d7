#include "console/number_field.h"

#include <cstring>

#include "gcode/entry_texts.h"
#include "platform/console.h"

namespace {

constexpr int MAX_CHARS = EntryTexts::MAX_CHARS;
constexpr int RECORDS_PER_READ = 7;
constexpr int ERROR_PAUSE_MS = 4000;
const char ERROR_TEXT[] = "Erreur:           nombre entr\xE9 invalide";
const char ERROR_BLANK[] = "                              ";  // 30 spaces

constexpr char ABORT = 1;  // the key ends the entry at once
constexpr char NOTHING = 0;

// The character a key with this virtual-key code gives in this field, ABORT,
// or NOTHING.
char virtual_key_effect(uint16_t key, bool signs_allowed) {
    if (key >= vk::DIGIT_0 && key <= vk::DIGIT_0 + 9)
        return static_cast<char>('0' + key - vk::DIGIT_0);
    if (key >= vk::NUMPAD_0 && key <= vk::NUMPAD_0 + 9)
        return static_cast<char>('0' + key - vk::NUMPAD_0);
    switch (key) {
        case vk::SUBTRACT:
        case vk::OEM_MINUS: return signs_allowed ? '-' : ABORT;
        case vk::DECIMAL:
        case vk::OEM_COMMA:
        case vk::OEM_PERIOD: return signs_allowed ? '.' : ABORT;
        default: return NOTHING;
    }
}

// The keys that end the entry whatever they type: no layout puts them on a
// character key, and when a record pairs one with an entry character, starting
// the screen again is the outcome that cannot put a wrong value in the file.
bool is_abort_key(uint16_t key) {
    switch (key) {
        case vk::CANCEL:
        case vk::BACK:
        case vk::CLEAR:
        case vk::DELETE_KEY:
        case vk::OEM_RESET:
        case vk::OEM_CLEAR: return true;
        default: return false;
    }
}

// The character a typed entry character gives in this field, ABORT, or NOTHING
// when it is not one of "0"-"9", "-", ".", ",".
char character_effect(char typed, bool signs_allowed) {
    if (typed >= '0' && typed <= '9') return typed;
    if (typed == '-') return signs_allowed ? '-' : ABORT;
    if (typed == '.' || typed == ',') return signs_allowed ? '.' : ABORT;
    return NOTHING;
}

// The character a pressed key gives in this field, ABORT, or NOTHING. The key's
// own character decides when it is an entry character (the minus of a French
// keyboard is on the 6 key); otherwise its virtual-key code does, so that the
// digit keys give their digits whatever the layout's character and modifiers.
char key_effect(const KeyEvent& event, bool signs_allowed) {
    if (is_abort_key(event.virtual_key)) return ABORT;
    const char typed = character_effect(event.character, signs_allowed);
    if (typed != NOTHING) return typed;
    return virtual_key_effect(event.virtual_key, signs_allowed);
}

bool is_enter_press(const KeyEvent& event) {
    return event.virtual_key == vk::RETURN && event.key_down;
}

bool is_enter_release(const KeyEvent& event) {
    return event.virtual_key == vk::RETURN && !event.key_down;
}

// Whether an Enter is down after these dropped records, when `down` says
// whether one was before them.
bool enter_still_down(const KeyEvent* dropped, int count, bool down) {
    for (int i = 0; i < count; ++i) {
        if (dropped[i].virtual_key == vk::RETURN) down = dropped[i].key_down;
    }
    return down;
}

// Takes the release of the Enter that ended the field out of the queue, with
// whatever came before it (keys pressed while Enter was still down, repeats of
// Enter): none of it may be read as the next field's first key or its Enter.
void take_enter_release(Console& console) {
    KeyEvent records[RECORDS_PER_READ];
    for (;;) {
        const int count = console.read_events(records, RECORDS_PER_READ);
        if (count < 0) return;
        for (int i = 0; i < count; ++i) {
            if (is_enter_release(records[i])) return;
        }
    }
}

int refuse(Console& console) {
    console.move_cursor(LABEL_COLUMN, ERROR_ROW);
    console.write(ERROR_TEXT, static_cast<int>(sizeof ERROR_TEXT - 1));
    console.sleep_ms(ERROR_PAUSE_MS);
    console.move_cursor(LABEL_COLUMN, ERROR_ROW);
    console.write(ERROR_BLANK, static_cast<int>(sizeof ERROR_BLANK - 1));
    return -1;
}

}  // namespace

FieldRefusal check_finished_text(const char* text, const EntryField& field) {
    if (text[0] == '-' && std::strchr(text + 1, '-')) return FieldRefusal::SECOND_MINUS;
    if (const char* point = std::strchr(text, '.'); point && std::strchr(point + 1, '.'))
        return FieldRefusal::SECOND_POINT;
    const double value = entry_value(text);
    if (!(value >= field.low && value <= field.high)) return FieldRefusal::RANGE;
    return FieldRefusal::ACCEPTED;
}

FieldRefusal take_typed_text(const char* typed, const EntryField& field,
                             char (&text)[EntryTexts::MAX_CHARS + 1]) {
    std::memset(text, 0, sizeof text);
    int position = 0;
    for (; typed[position] != '\0'; ++position) {
        // The field starts over at its tenth character: no finished text has that many.
        if (position == MAX_CHARS - 1) return FieldRefusal::LENGTH;
        const char effect = character_effect(typed[position], field.signs_allowed);
        if (effect == ABORT || effect == NOTHING) return FieldRefusal::CHARACTER;
        text[position] = effect;
    }
    return check_finished_text(text, field);
}

int read_number_field(Console& console, const EntryField& field,
                      char (&text)[EntryTexts::MAX_CHARS + 1]) {
    const int echo_column = field.echo_column();
    KeyEvent records[RECORDS_PER_READ];
    std::memset(text, 0, sizeof text);  // the eleventh byte stays the terminator
    int position = 0;
    // The field has read the press of an Enter (dropped with the first record
    // of a read) and not yet its release: only then does a release of Enter end
    // the typing. A release alone is that of an Enter meant for something
    // before the field (the command that started the tool, the field before),
    // whose press the console input no longer holds.
    bool enter_pressed = false;
    bool release_taken = false;
    for (;;) {
        // Blocks until a key comes: waiting costs no processor time.
        const int count = console.read_events(records, RECORDS_PER_READ);
        if (count < 0) return -1;
        if (count > 0) {
            const KeyEvent& event = records[0];  // the others read with it are dropped
            if (is_enter_press(event)) break;
            if (is_enter_release(event) && enter_pressed) {
                release_taken = true;
                break;
            }
            enter_pressed = enter_still_down(records + 1, count - 1, enter_pressed);
            if (event.key_down) {
                const char effect = key_effect(event, field.signs_allowed);
                if (effect == ABORT) return -1;
                if (effect != NOTHING) {
                    text[position] = effect;
                    console.move_cursor(echo_column + position, field.row);
                    console.write(&effect, 1);
                    ++position;
                }
            }
        }
        if (position == MAX_CHARS) {
            console.move_cursor(echo_column, field.row);
            console.write("          ", MAX_CHARS);
            std::memset(text, 0, MAX_CHARS);
            position = 0;
        }
    }
    if (check_finished_text(text, field) != FieldRefusal::ACCEPTED) return refuse(console);
    if (!release_taken) take_enter_release(console);
    return 1;
}
