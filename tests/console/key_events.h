#pragma once

// Key events for the entry field's tests, as a console sends them.

#include <cstdint>
#include <vector>

#include "platform/terminal/console.h"
#include "support/scripted_console.h"

inline constexpr uint16_t SHIFT = 0x10;
// A character sent without a key (on-screen keyboards).
inline constexpr uint16_t PACKET = vk::PACKET;
inline constexpr uint16_t OEM_2 = 0xBF;  // ": /" on a French keyboard, "/ ?" on a US one
inline constexpr uint16_t OEM_6 = 0xDD;  // the dead "^" key of a French keyboard
inline constexpr uint16_t LEFT = 0x25;   // keypad 4 with Num Lock off

// Key events, each read on its own.
using Events = std::vector<KeyEvent>;

inline Events operator+(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline KeyEvent down(uint16_t key, char character = 0) {
    return {key, true, character};
}
inline KeyEvent up(uint16_t key, char character = 0) {
    return {key, false, character};
}
inline KeyEvent with(KeyEvent event, uint8_t modifiers) {
    event.modifiers = modifiers;
    return event;
}

// Each key pressed and released, with the character it types.
inline Events stroke(uint16_t key, char character) {
    return {down(key, character), up(key, character)};
}

// Each key pressed and released, without characters, as a terminal reports them.
inline Events keys(const std::vector<uint16_t>& virtual_keys) {
    Events events;
    for (uint16_t key : virtual_keys) events = events + stroke(key, 0);
    return events;
}

// The keys of the text `s`, each pressed and released, without characters.
inline Events typed(const char* s) {
    std::vector<uint16_t> virtual_keys;
    for (; *s; ++s) virtual_keys.push_back(key_for(*s));
    return keys(virtual_keys);
}

// Enter pressed and released.
inline const Events ENTER = keys({vk::RETURN});
