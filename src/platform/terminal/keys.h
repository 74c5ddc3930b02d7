#pragma once

#include <cstdint>

// The modifier keys held with a key, as bits of KeyEvent::modifiers. AltGr is
// Ctrl and Alt together.
namespace modifier {
constexpr uint8_t SHIFT = 1;
constexpr uint8_t CONTROL = 2;
constexpr uint8_t ALT = 4;
}  // namespace modifier

// One keyboard event: the key's virtual-key code, whether it went down or up,
// the character it types in the keyboard's own layout, where the system
// reports one (0 when it types none or is not known), and the modifier keys
// held with it, where the system reports them.
struct KeyEvent {
    uint16_t virtual_key = 0;
    bool key_down = false;
    char character = 0;
    uint8_t modifiers = 0;
};

// The virtual-key codes the entry field and the wait for a key look at.
namespace vk {
constexpr uint16_t CANCEL = 0x03;
constexpr uint16_t BACK = 0x08;
constexpr uint16_t CLEAR = 0x0C;
constexpr uint16_t RETURN = 0x0D;
constexpr uint16_t SHIFT = 0x10;
constexpr uint16_t CONTROL = 0x11;
constexpr uint16_t MENU = 0x12;     // Alt
constexpr uint16_t CAPITAL = 0x14;  // Caps Lock
constexpr uint16_t ESCAPE = 0x1B;
constexpr uint16_t SPACE = 0x20;
constexpr uint16_t DELETE_KEY = 0x2E;
constexpr uint16_t DIGIT_0 = 0x30;   // to 0x39
constexpr uint16_t LETTER_A = 0x41;  // to 0x5A
constexpr uint16_t LEFT_WINDOWS = 0x5B;
constexpr uint16_t RIGHT_WINDOWS = 0x5C;
constexpr uint16_t NUMPAD_0 = 0x60;  // to 0x69
constexpr uint16_t MULTIPLY = 0x6A;
constexpr uint16_t ADD = 0x6B;
constexpr uint16_t SUBTRACT = 0x6D;
constexpr uint16_t DECIMAL = 0x6E;
constexpr uint16_t DIVIDE = 0x6F;
constexpr uint16_t NUM_LOCK = 0x90;
constexpr uint16_t SCROLL_LOCK = 0x91;
constexpr uint16_t LEFT_SHIFT = 0xA0;
constexpr uint16_t RIGHT_SHIFT = 0xA1;
constexpr uint16_t LEFT_CONTROL = 0xA2;
constexpr uint16_t RIGHT_CONTROL = 0xA3;
constexpr uint16_t LEFT_MENU = 0xA4;
constexpr uint16_t RIGHT_MENU = 0xA5;
constexpr uint16_t OEM_COMMA = 0xBC;
constexpr uint16_t OEM_MINUS = 0xBD;
constexpr uint16_t OEM_PERIOD = 0xBE;
constexpr uint16_t PACKET = 0xE7;  // a character sent without a key of its own
constexpr uint16_t OEM_RESET = 0xE9;
constexpr uint16_t OEM_CLEAR = 0xFE;
constexpr uint16_t OTHER = 0xFF;  // any key without a code of its own here
}  // namespace vk

// Whether `key` is a modifier or a lock key (Shift, Ctrl, Alt, Windows, Caps
// Lock, Num Lock, Scroll Lock): a key that alone types nothing.
constexpr bool is_modifier_key(uint16_t key) {
    switch (key) {
        case vk::SHIFT:
        case vk::CONTROL:
        case vk::MENU:
        case vk::CAPITAL:
        case vk::LEFT_WINDOWS:
        case vk::RIGHT_WINDOWS:
        case vk::NUM_LOCK:
        case vk::SCROLL_LOCK:
        case vk::LEFT_SHIFT:
        case vk::RIGHT_SHIFT:
        case vk::LEFT_CONTROL:
        case vk::RIGHT_CONTROL:
        case vk::LEFT_MENU:
        case vk::RIGHT_MENU: return true;
        default: return false;
    }
}
