#pragma once

#include <cstdint>

// The virtual-key code of the key that types character `c` on a US keyboard.
// A terminal sends characters, not keys: Shift with a digit key arrives as
// "!", "@" and so on, and still gives the digit's code, as the key would.
uint16_t character_key(uint32_t c);
