// The key reports of the kitty keyboard protocol, and its replies: the key's
// number, event type, modifiers and text made into a key event.
#include <iterator>

#include "platform/terminal/keys.h"
#include "platform/terminal/linux/key_decoder.h"
#include "platform/terminal/linux/terminal_keys.h"

namespace {

// The kitty keyboard protocol's numbers for the keys that have codes here.
constexpr uint32_t KEY_ENTER = 13;
constexpr uint32_t KEY_ESCAPE = 27;
constexpr uint32_t KEY_BACKSPACE = 127;
constexpr uint32_t KP_0 = 57399;  // to KP_9, 57408
constexpr uint32_t KP_DECIMAL = 57409;
constexpr uint32_t KP_DIVIDE = 57410;
constexpr uint32_t KP_MULTIPLY = 57411;
constexpr uint32_t KP_SUBTRACT = 57412;
constexpr uint32_t KP_ADD = 57413;
constexpr uint32_t KP_ENTER = 57414;
constexpr uint32_t KP_DELETE = 57426;
constexpr uint32_t KP_BEGIN = 57427;
// Functional keys in the CSI ~ and CSI letter forms: Delete, and the keypad's
// centre key without NumLock (KP_BEGIN).
constexpr uint32_t TILDE_DELETE = 3;
// The numbers given to keys in those two forms, apart from the protocol's own.
constexpr uint32_t TILDE_KEYS = 0x200000;
constexpr uint32_t LETTER_KEYS = 0x300000;

// The modifier and lock keys themselves, reported as keys of their own.
constexpr uint32_t CAPS_LOCK = 57358;   // then Scroll Lock, Num Lock
constexpr uint32_t LEFT_SHIFT = 57441;  // to ISO_LEVEL5_SHIFT, 57454
constexpr uint16_t MODIFIER_KEYS[] = {
    vk::LEFT_SHIFT, vk::LEFT_CONTROL, vk::LEFT_MENU, vk::LEFT_WINDOWS,       // shift ctrl alt
                                                                             // super
    vk::LEFT_WINDOWS, vk::LEFT_WINDOWS, vk::RIGHT_SHIFT, vk::RIGHT_CONTROL,  // hyper meta
    vk::RIGHT_MENU, vk::RIGHT_WINDOWS, vk::RIGHT_WINDOWS, vk::RIGHT_WINDOWS, vk::RIGHT_MENU,
    vk::RIGHT_MENU};  // ISO level 3 shift (AltGr), level 5 shift
constexpr uint16_t LOCK_KEYS[] = {vk::CAPITAL, vk::SCROLL_LOCK, vk::NUM_LOCK};

constexpr int SHIFT = 1;
constexpr int ALT = 2;
constexpr int CTRL = 4;
constexpr int LOCKS = 64 | 128;  // Caps Lock, Num Lock

uint16_t protocol_key_code(uint32_t code) {
    if (code >= KP_0 && code <= KP_0 + 9)
        return static_cast<uint16_t>(vk::NUMPAD_0 + (code - KP_0));
    switch (code) {
        case KEY_ENTER:
        case KP_ENTER: return vk::RETURN;
        case KEY_BACKSPACE: return vk::BACK;
        case KEY_ESCAPE: return vk::ESCAPE;
        case KP_DECIMAL: return vk::DECIMAL;
        case KP_DIVIDE: return vk::DIVIDE;
        case KP_MULTIPLY: return vk::MULTIPLY;
        case KP_SUBTRACT: return vk::SUBTRACT;
        case KP_ADD: return vk::ADD;
        case KP_DELETE:
        case TILDE_KEYS + TILDE_DELETE: return vk::DELETE_KEY;
        case KP_BEGIN:
        case LETTER_KEYS + 'E': return vk::CLEAR;
        default: break;
    }
    if (code >= LEFT_SHIFT && code < LEFT_SHIFT + std::size(MODIFIER_KEYS))
        return MODIFIER_KEYS[code - LEFT_SHIFT];
    if (code >= CAPS_LOCK && code < CAPS_LOCK + std::size(LOCK_KEYS))
        return LOCK_KEYS[code - CAPS_LOCK];
    // A text key: the digit of its place on the base layout, else its own character.
    if (code >= 0x20 && code < 0x7F) return character_key(code);
    return vk::OTHER;
}

// The control character Ctrl with this key sends without the protocol, or 0.
bool is_digit_key(uint16_t key) {
    return (key >= vk::DIGIT_0 && key <= vk::DIGIT_0 + 9) ||
           (key >= vk::NUMPAD_0 && key <= vk::NUMPAD_0 + 9);
}

uint8_t control_character(uint32_t code) {
    if (code >= 'a' && code <= 'z') return static_cast<uint8_t>(code - 'a' + 1);
    if (code >= '@' && code <= '_') return static_cast<uint8_t>(code & 0x1F);
    return 0;
}

char ascii_character(uint32_t code) {
    return code >= 0x20 && code < 0x7F ? static_cast<char>(code) : 0;
}

}  // namespace

// Takes the CSI sequence ending in `final` when it is a reply or a key event of
// the keyboard protocol; false for any other sequence.
bool KeyDecoder::end_protocol_sequence(uint32_t final, Keys& keys) {
    const Parameters& p = parameters_;
    if (names_terminal_key(key_)) return false;
    if (p.marker == '?' || p.marker == '>') {
        if (p.marker == '?' && final == 'u' && !p.unusual) {
            keys.push_back({DecodedInput::Kind::KEYBOARD_FLAGS, 0, 0, 0, p.value[0][0]});
        } else if (p.marker == '?' && final == 'c') {
            keys.push_back({DecodedInput::Kind::DEVICE_ATTRIBUTES});
        }
        return true;  // a reply: no key
    }
    if (p.marker != 0 || p.unusual) return false;
    // The event type: given for a press, a repeat or a release in any form, and
    // it makes the CSI ~ and CSI letter forms protocol events.
    const bool typed = p.given[1][1];
    const uint32_t event = typed ? p.value[1][1] : 1;
    uint32_t code = p.value[0][0];
    if (final == '~') {
        if (!typed) return false;
        code += TILDE_KEYS;
    } else if (final != 'u') {
        if (!typed || final < 'A' || final > 'Z') return false;
        code = LETTER_KEYS + final;
    }
    DecodedInput input{event == 3 ? DecodedInput::Kind::RELEASE : DecodedInput::Kind::PRESS};
    input.code = code;
    const uint32_t modifiers = p.given[1][0] && p.value[1][0] > 0 ? p.value[1][0] - 1 : 0;
    const uint32_t held = modifiers & ~static_cast<uint32_t>(SHIFT | LOCKS);
    const uint32_t base = p.given[0][2] ? p.value[0][2] : 0;
    const uint32_t layout_key = code < 0x80 || base == 0 ? code : base;
    const uint16_t plain_key =
        base >= '0' && base <= '9' ? character_key(base) : protocol_key_code(code);
    const uint8_t control = held == CTRL ? control_character(layout_key) : 0;
    if (is_modifier_key(plain_key)) {
        input.key = plain_key;  // a modifier or lock key, whatever is held with it
    } else if (control != 0) {
        // Ctrl alone with a key that sends a control character without the
        // protocol: that character's key, not the key itself.
        input.control = control;
        input.key = character_key(control);
    } else if (held != 0) {
        // Ctrl and Alt leave a digit key its digit; any other chord is not the key.
        input.key = (held & ~static_cast<uint32_t>(CTRL | ALT)) == 0 && is_digit_key(plain_key)
                        ? plain_key
                        : vk::OTHER;
    } else {
        input.key = plain_key;
        if (p.text_length > 0) {
            input.character = p.text_length == 1 ? ascii_character(p.value[2][0]) : 0;
        } else if ((modifiers & SHIFT) == 0) {
            input.character = ascii_character(code);
        } else if (p.given[0][1]) {
            input.character = ascii_character(p.value[0][1]);
        }
    }
    keys.push_back(input);
    return true;
}
