/*
 * Checks that character_key gives, for each character a terminal sends, the key that types it.
 * Digits and letters of either case go to their own keys ('Z' to LETTER_A + 25), as do space and
 * the minus, comma and period. Line feed and carriage return both go to RETURN, and 127 and 8 both
 * go to BACK. Shifted symbols, the AZERTY digit-row characters, '/' and 0xE9 all go to OTHER.
 */
#include "platform/terminal/linux/terminal_keys.h"

#include <gtest/gtest.h>

#include "platform/terminal/keys.h"

namespace {

TEST(TerminalKeys, CharactersToTheKeysThatTypeThem) {
    const struct {
        uint32_t c;
        uint16_t key;
    } cases[] = {{'0', vk::DIGIT_0},    {'9', vk::DIGIT_0 + 9},
                 {')', vk::OTHER},      {'!', vk::OTHER},
                 {'%', vk::OTHER},      {'(', vk::OTHER},  // US symbols on the digit keys
                 {'&', vk::OTHER},      {'"', vk::OTHER},  // AZERTY digit keys without Shift
                 {'-', vk::OEM_MINUS},  {'_', vk::OTHER},
                 {',', vk::OEM_COMMA},  {'<', vk::OTHER},
                 {'.', vk::OEM_PERIOD}, {'>', vk::OTHER},
                 {'\n', vk::RETURN},    {'\r', vk::RETURN},
                 {127, vk::BACK},       {8, vk::BACK},
                 {3, vk::CANCEL},       {27, vk::ESCAPE},
                 {'a', vk::LETTER_A},   {'Z', vk::LETTER_A + 25},
                 {' ', vk::SPACE},      {0xE9, vk::OTHER},
                 {'/', vk::OTHER}};
    // c.c is a uint32_t, so a failure prints the character's code as a number rather than the
    // character itself.
    for (const auto& c : cases) EXPECT_EQ(character_key(c.c), c.key) << c.c;
}

}  // namespace
