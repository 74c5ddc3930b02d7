/*
 * Maps one character to its virtual-key code. Digits and letters of either case map by their
 * offset ('7' gives DIGIT_0 + 7). Enter, Backspace, Ctrl+C and Escape each have two or one byte
 * forms. Everything else gives vk::OTHER.
 */
#include "platform/terminal/linux/terminal_keys.h"

#include "platform/terminal/keys.h"

uint16_t character_key(uint32_t c) {
    if (c >= '0' && c <= '9') return static_cast<uint16_t>(vk::DIGIT_0 + (c - '0'));
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(vk::LETTER_A + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(vk::LETTER_A + (c - 'A'));
    switch (c) {
        case '-': return vk::OEM_MINUS;
        case ',': return vk::OEM_COMMA;
        case '.': return vk::OEM_PERIOD;
        case '\n':
        case '\r': return vk::RETURN;
        case 127:
        case 8: return vk::BACK;
        case 3: return vk::CANCEL;
        case 27: return vk::ESCAPE;
        case ' ': return vk::SPACE;
        default: return vk::OTHER;
    }
}
