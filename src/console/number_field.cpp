#include "console/number_field.h"

#include <cstring>
#include <optional>

#include "gcode/entry_texts.h"
#include "platform/terminal/console.h"

namespace {

constexpr int MAX_CHARS = EntryTexts::MAX_CHARS;
constexpr int RECORDS_PER_READ = 7;
constexpr int ERROR_PAUSE_MS = 4000;
const char ERROR_TEXT[] = "Erreur:           nombre entr\xE9 invalide";
const char ERROR_BLANK[] = "                              ";  // 30 spaces

constexpr char ABORT = ENTRY_ABORT;      // the key ends the entry at once
constexpr char NOTHING = ENTRY_NOTHING;  // the key types nothing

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

// The text typed so far, and whether its field takes signs.
struct TypingPlace {
    const char* text;
    int position;
    bool signs_allowed;
};

// Whether the entry character `c` can stand where the next character goes: a
// digit anywhere; where signs go, a "-" first and a "." after no other.
bool can_stand(char c, const TypingPlace& place) {
    if (c >= '0' && c <= '9') return true;
    if (!place.signs_allowed) return false;
    if (c == '-') return place.position == 0;
    return c == '.' && !std::memchr(place.text, '.', static_cast<size_t>(place.position));
}

bool is_alt_key(uint16_t key) {
    return key == vk::MENU || key == vk::LEFT_MENU || key == vk::RIGHT_MENU;
}

// While Alt alone is held, the keypad's digit keys (keypad 5 is Clear with Num
// Lock off) compose a character, which comes with Alt's release.
bool composes_with_alt(const KeyEvent& event) {
    const uint16_t key = event.virtual_key;
    return event.modifiers == modifier::ALT &&
           ((key >= vk::NUMPAD_0 && key <= vk::NUMPAD_0 + 9) || key == vk::CLEAR);
}

// The release of Alt carrying the character composed with the keypad.
bool delivers_composed(const KeyEvent& event) {
    return !event.key_down && is_alt_key(event.virtual_key) && event.character != 0;
}

// The character a key event gives at this place, ABORT, or NOTHING. The key's
// own character decides when it is an entry character that can stand there
// (the minus of a French keyboard is on the 6 key: a minus first in the height
// field, a 6 elsewhere); otherwise its virtual-key code does, so that the digit
// keys give their digits whatever the layout's character and modifiers.
char key_effect(const KeyEvent& event, const TypingPlace& place) {
    if (!event.key_down && !delivers_composed(event)) return NOTHING;
    if (composes_with_alt(event)) return NOTHING;
    if (is_abort_key(event.virtual_key)) return ABORT;
    const char typed = entry_character(event.character, true);
    if (typed != NOTHING && can_stand(typed, place)) return typed;
    return virtual_key_effect(event.virtual_key, place.signs_allowed);
}

bool is_printable(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 0x20 && code != 0x7F && (code < 0x80 || code >= 0xA0);
}

// A press whose character is printable but no entry character, and whose key
// would type by its code, may be a dead key's accent that the console sends
// before the character of the key that followed it, on that key.
bool may_be_dead_accent(const KeyEvent& event, const TypingPlace& place) {
    return event.key_down && is_printable(event.character) &&
           entry_character(event.character, true) == NOTHING && key_effect(event, place) != NOTHING;
}

// Whether `next`, read right after `held`, shows that `held` carried a dead
// key's accent: the same key again, not released, with another character.
bool follows_dead_accent(const KeyEvent& held, const KeyEvent& next) {
    return next.key_down && next.virtual_key == held.virtual_key && next.character != 0 &&
           next.character != held.character;
}

// Enter's key, or its character sent without a key (remote tools, input methods).
bool is_enter(const KeyEvent& event) {
    return event.virtual_key == vk::RETURN ||
           ((event.virtual_key == 0 || event.virtual_key == vk::PACKET) && event.character == '\r');
}

bool is_enter_press(const KeyEvent& event) {
    return is_enter(event) && event.key_down;
}

bool is_enter_release(const KeyEvent& event) {
    return is_enter(event) && !event.key_down;
}

// Whether an Enter is down after these dropped records, when `down` says
// whether one was before them.
bool enter_still_down(const KeyEvent* dropped, int count, bool down) {
    for (int i = 0; i < count; ++i) {
        if (is_enter(dropped[i])) down = dropped[i].key_down;
    }
    return down;
}

// Takes the release of the Enter that ended the field out of the queue,
// skipping that Enter's repeats and the releases of other keys, one event at a
// time, so that no key after the release is taken with it. A key typed before
// it comes ends the wait and is put back into the console for the next field:
// a release that never comes costs no key.
void take_enter_release(Console& console) {
    KeyEvent event;
    for (;;) {
        const int count = console.read_events(&event, 1);
        if (count < 0) return;
        if (count == 0) continue;
        if (is_enter(event)) {
            if (!event.key_down) return;
        } else if (event.key_down || delivers_composed(event)) {
            console.unread(event);
            return;
        }
    }
}

// The text being typed and its echo on the field's row.
class Typing {
public:
    Typing(Console& console, const EntryField& field, char (&text)[MAX_CHARS + 1])
        : console_(console), field_(field), text_(text) {
        std::memset(text_, 0, sizeof text_);  // the eleventh byte stays the terminator
    }

    TypingPlace place() const { return {text_, position_, field_.signs_allowed}; }

    // Types what `event` gives; returns it (ABORT, NOTHING or the character).
    char type(const KeyEvent& event) {
        const char effect = key_effect(event, place());
        if (effect != ABORT && effect != NOTHING) add(effect);
        return effect;
    }

private:
    // Stores and echoes `c`; after the tenth character the field starts over.
    void add(char c) {
        text_[position_] = c;
        console_.move_cursor(field_.echo_column() + position_, field_.row);
        console_.write(&c, 1);
        if (++position_ < MAX_CHARS) return;
        console_.move_cursor(field_.echo_column(), field_.row);
        console_.write("          ", MAX_CHARS);
        std::memset(text_, 0, MAX_CHARS);
        position_ = 0;
    }

    Console& console_;
    const EntryField& field_;
    char (&text_)[MAX_CHARS + 1];
    int position_ = 0;
};

int refuse(Console& console) {
    console.move_cursor(LABEL_COLUMN, ERROR_ROW);
    console.write(ERROR_TEXT, static_cast<int>(sizeof ERROR_TEXT - 1));
    console.sleep_ms(ERROR_PAUSE_MS);
    console.move_cursor(LABEL_COLUMN, ERROR_ROW);
    console.write(ERROR_BLANK, static_cast<int>(sizeof ERROR_BLANK - 1));
    return -1;
}

}  // namespace

int read_number_field(Console& console, const EntryField& field,
                      char (&text)[EntryTexts::MAX_CHARS + 1]) {
    Typing typing(console, field, text);
    KeyEvent records[RECORDS_PER_READ];
    // The field has read the press of an Enter (dropped with the first record
    // of a read) and not yet its release: only then does a release of Enter end
    // the typing. A release alone is that of an Enter meant for something
    // before the field (the command that started the tool, the field before),
    // whose press the console input no longer holds.
    bool enter_pressed = false;
    bool release_taken = false;
    // A press that may carry a dead key's accent, typed or dropped once the
    // next record shows which.
    std::optional<KeyEvent> held;
    for (;;) {
        // Blocks until a key comes: waiting costs no processor time.
        const int count = console.read_events(records, RECORDS_PER_READ);
        if (count < 0) return -1;
        if (count == 0) continue;
        const KeyEvent& event = records[0];  // the others read with it are dropped
        if (held) {
            const KeyEvent key = *held;
            held.reset();
            if (!follows_dead_accent(key, event) && typing.type(key) == ABORT) return -1;
        }
        if (is_enter_press(event)) break;
        if (is_enter_release(event) && enter_pressed) {
            release_taken = true;
            break;
        }
        enter_pressed = enter_still_down(records + 1, count - 1, enter_pressed);
        if (may_be_dead_accent(event, typing.place())) {
            held = event;
        } else if (typing.type(event) == ABORT) {
            return -1;
        }
    }
    if (check_finished_text(text, field) != FieldRefusal::ACCEPTED) return refuse(console);
    if (!release_taken) take_enter_release(console);
    return 1;
}
