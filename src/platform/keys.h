#pragma once

#include <cstdint>

// One keyboard event: the key's virtual-key code, whether it went down or up,
// and the character it types in the keyboard's own layout, where the system
// reports one (0 when it types none or is not known).
struct KeyEvent {
    uint16_t virtual_key = 0;
    bool key_down = false;
    char character = 0;
};

// The virtual-key codes the entry field looks at.
namespace vk {
constexpr uint16_t CANCEL = 0x03;
constexpr uint16_t BACK = 0x08;
constexpr uint16_t CLEAR = 0x0C;
constexpr uint16_t RETURN = 0x0D;
constexpr uint16_t ESCAPE = 0x1B;
constexpr uint16_t SPACE = 0x20;
constexpr uint16_t DELETE_KEY = 0x2E;
constexpr uint16_t DIGIT_0 = 0x30;   // to 0x39
constexpr uint16_t LETTER_A = 0x41;  // to 0x5A
constexpr uint16_t NUMPAD_0 = 0x60;  // to 0x69
constexpr uint16_t MULTIPLY = 0x6A;
constexpr uint16_t ADD = 0x6B;
constexpr uint16_t SUBTRACT = 0x6D;
constexpr uint16_t DECIMAL = 0x6E;
constexpr uint16_t DIVIDE = 0x6F;
constexpr uint16_t OEM_COMMA = 0xBC;
constexpr uint16_t OEM_MINUS = 0xBD;
constexpr uint16_t OEM_PERIOD = 0xBE;
constexpr uint16_t OEM_RESET = 0xE9;
constexpr uint16_t OEM_CLEAR = 0xFE;
constexpr uint16_t OTHER = 0xFF;  // any key without a code of its own here
}  // namespace vk
