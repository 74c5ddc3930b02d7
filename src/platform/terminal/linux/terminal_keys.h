#pragma once

#include <cstdint>

// The virtual-key code that character `c`, typed on a terminal, gives. Only
// the characters themselves count, whatever the keyboard layout: "0" to "9"
// give the digit keys, while symbols that share a key with a digit on some
// layout ("!" or "&" for 1) give vk::OTHER, as do characters beyond ASCII.
uint16_t character_key(uint32_t c);
