/*
 * Checks the key decoder against a table of terminal input bytes and the key codes each should
 * give, on five terminal types whose key strings are read from their terminfo descriptions. Every
 * case is decoded once for each place the bytes can be cut in two, and once byte by byte. A result
 * that depends on how the input arrives therefore fails, and the message names the case and the
 * cut. The cases cover entry keys, modified and unknown keys, Alt prefixes, UTF-8, terminal
 * replies, mouse and focus reports, 8-bit C1 controls and very long sequences.
 */
#include "platform/terminal/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/keys.h"
#include "platform/terminal/linux/key_decoding.h"

namespace {

using namespace key_decoding;

// One table row: a label for failure messages, the bytes the terminal sends, and the codes
// expected from them.
struct KeyCase {
    const char* what;
    // Held as std::string so rows can be joined with + and built with repeated(). Literals are
    // split where a hex escape would otherwise swallow the next character: "\xc3" "5" stays two
    // bytes, while "\xc35" would be a single escape.
    std::string bytes;
    // Expected codes in order, one per input the decoder reports. An empty list means the bytes
    // give no input at all, since key_codes shows any input that is not a key as 0.
    Keys keys;
};

// Concatenates `piece` `times` times; zero or a negative count gives an empty string. For example,
// repeated("1;", 200) is 400 bytes, so "\033[" plus that plus "m" is a 403-byte sequence.
std::string repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// The codes for "0123456789" in order. This relies on the ten digit codes following DIGIT_0 one
// after another.
Keys digits() {
    Keys keys;
    for (uint16_t d = 0; d < 10; ++d) keys.push_back(vk::DIGIT_0 + d);
    return keys;
}

// The same on every terminal: exactly the entry keys give their codes, any
// other key gives OTHER once, however many bytes it sends.
const KeyCase KEY_CASES[] = {
    {"digits", "0123456789", digits()},
    {"signs", "-.,", {vk::OEM_MINUS, vk::OEM_PERIOD, vk::OEM_COMMA}},
    {"Enter as CR and as LF", "\r\n", {vk::RETURN, vk::RETURN}},
    {"Backspace as DEL and as BS", "\x7f\x08", {vk::BACK, vk::BACK}},
    {"Ctrl+C as a byte", "\x03", {vk::CANCEL}},
    {"Delete", "\033[3~", {vk::DELETE_KEY}},
    {"letters and Space", "aZ ", {vk::LETTER_A, vk::LETTER_A + 25, vk::SPACE}},
    {"keypad digits",
     "\033Op\033Oq\033Or\033Os\033Ot\033Ou\033Ov\033Ow\033Ox\033Oy",
     {vk::NUMPAD_0, vk::NUMPAD_0 + 1, vk::NUMPAD_0 + 2, vk::NUMPAD_0 + 3, vk::NUMPAD_0 + 4,
      vk::NUMPAD_0 + 5, vk::NUMPAD_0 + 6, vk::NUMPAD_0 + 7, vk::NUMPAD_0 + 8, vk::NUMPAD_0 + 9}},
    {"keypad operators, decimal, comma and Enter",
     "\033Om\033On\033Ol\033OM\033Oj\033Ok\033Oo",
     {vk::SUBTRACT, vk::DECIMAL, vk::DECIMAL, vk::RETURN, vk::MULTIPLY, vk::ADD, vk::DIVIDE}},
    {"keypad 5 without NumLock: xterm, xterm with application cursor keys, linux",
     "\033[E\033OE\033[G",
     {vk::CLEAR, vk::CLEAR, vk::CLEAR}},
    // Modified keys are not the key itself.
    {"Ctrl+Right", "\033[1;5C", {OTHER}},
    {"Alt+Up", "\033[1;3A", {OTHER}},
    {"Ctrl+PgUp", "\033[5;5~", {OTHER}},
    {"Ctrl+PgDn", "\033[6;5~", {OTHER}},
    {"Ctrl+Delete", "\033[3;5~", {OTHER}},
    {"Ctrl+Shift+Delete", "\033[3;6~", {OTHER}},
    {"Alt+Delete", "\033[3;3~", {OTHER}},
    {"Shift+F1 with its parameter in SS3", "\033O2P", {OTHER}},
    {"Alt+Up as ESC and Up", "\033\033[A", {OTHER}},
    // Keys that no description names, or only some do.
    {"an unknown key", "\033[99~", {OTHER}},
    {"F5", "\033[15~", {OTHER}},
    {"F1 in SS3", "\033OP", {OTHER}},
    {"linux console F1 and F5", "\033[[A\033[[E", {OTHER, OTHER}},
    {"arrows", "\033[A\033OB", {OTHER, OTHER}},
    {"a sequence, then a digit", "\033[1;5C5", {OTHER, vk::DIGIT_0 + 5}},
    {"a sequence broken off by Enter", "\033[1;\r", {OTHER, vk::RETURN}},
    // Alt+character.
    {"Alt+5, Alt+minus, Alt+Enter, Alt+Backspace",
     "\0335\033-\033\r\033\x7f",
     {OTHER, OTHER, OTHER, OTHER}},
    {"Alt+e acute", "\033\xc3\xa9", {OTHER}},
    {"Alt+Alt+5, then a digit", "\033\03355", {OTHER, vk::DIGIT_0 + 5}},
    {"Escape before a sequence is Alt", "\033\033[3~", {OTHER}},
    // Symbols type nothing, whatever the layout; characters beyond ASCII neither.
    {"AZERTY top row without Shift",
     "&\xc3\xa9\"'(-\xc3\xa8_\xc3\xa7\xc3\xa0",
     {OTHER, OTHER, OTHER, OTHER, OTHER, vk::OEM_MINUS, OTHER, OTHER, OTHER, OTHER}},
    {"US top row with Shift",
     ")!@#$%^&*(_<>",
     {OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER, OTHER}},
    {"a four-byte character", "\xf0\x9f\x98\x80", {OTHER}},
    {"a broken UTF-8 character, then a digit",
     "\xc3"
     "5",
     {OTHER, vk::DIGIT_0 + 5}},
    {"a stray continuation byte", "\xa9", {OTHER}},
    // Terminal replies are control strings: taken whole, and no key. After a typed 1:
    {"tmux's version (DCS)", "1\033P>|tmux 3.3a\033\\", {vk::DIGIT_0 + 1}},
    {"xterm's version (DCS)", "1\033P>|XTerm(390)\033\\", {vk::DIGIT_0 + 1}},
    {"a DECRQSS reply (DCS)", "1\033P1$r0m\033\\", {vk::DIGIT_0 + 1}},
    {"a colour (OSC, ended by ST)", "1\033]11;rgb:8989/8989/8989\033\\", {vk::DIGIT_0 + 1}},
    {"a colour (OSC, ended by BEL), then 2",
     "1\033]11;rgb:0000/0000/0000\a2",
     {vk::DIGIT_0 + 1, vk::DIGIT_0 + 2}},
    {"a graphics reply (APC)", "1\033_Gi=31;OK\033\\", {vk::DIGIT_0 + 1}},
    {"PM and SOS, then 5", "\033^9\033\\\033X9\033\\5", {vk::DIGIT_0 + 5}},
    {"BEL ends only an OSC", "\033P1\a2\033\\3", {vk::DIGIT_0 + 3}},
    {"Enter, Backspace and Ctrl+C bytes inside a string", "\033P1\r\x7f\x03\033\\", {}},
    {"a character holding 0x9C inside a string is no ST",
     "\033]l\xe2\x9c\x9c"
     "5\033\\6",
     {vk::DIGIT_0 + 6}},
    {"an ESC that is not ST ends the string and starts a key", "\033P12\033[3~", {vk::DELETE_KEY}},
    {"CAN cancels a string",
     "\033P12\x18"
     "5",
     {OTHER, vk::DIGIT_0 + 5}},
    {"a string in a string's place after Alt", "\033\033P9\033\\", {}},
    // Mouse and focus reports.
    {"an X10 click at column 20, row 10", "1\033[M 4*", {vk::DIGIT_0 + 1, OTHER}},
    {"an X10 wheel event", "\033[M`1,", {OTHER}},
    {"an X10 report with raw bytes beyond ASCII",
     "\033[M \xe8\xff"
     "5",
     {OTHER, vk::DIGIT_0 + 5}},
    {"an X10 report broken off by Enter", "\033[M 4\r", {OTHER, vk::RETURN}},
    {"SGR and urxvt reports", "\033[<0;20;10M\033[<64;20;10m\033[32;20;10M", {OTHER, OTHER, OTHER}},
    {"focus in and out", "\033[I\033[O", {OTHER, OTHER}},
    // C1 controls in 8 bits, as bytes and in UTF-8.
    {"1, then Delete with an 8-bit CSI", "1\x9b\x33~", {vk::DIGIT_0 + 1, vk::DELETE_KEY}},
    {"Delete with CSI in UTF-8", "\xc2\x9b\x33~", {vk::DELETE_KEY}},
    {"keypad 1 with an 8-bit SS3, as a byte and in UTF-8",
     "\x8fq\xc2\x8fq",
     {vk::NUMPAD_0 + 1, vk::NUMPAD_0 + 1}},
    {"F5 with an 8-bit CSI", "\x9b\x31\x35~", {OTHER}},
    {"8-bit DCS, OSC, APC, SOS and PM strings, then 7",
     "\x90>|tmux 3.3a\x9c\x9d\x31\x31;rgb:1/2/3\a\x9fGi=1;OK\x9c\x98\x31\x9c\x9e\x31\x9c"
     "7",
     {vk::DIGIT_0 + 7}},
    {"UTF-8 DCS ended by UTF-8 ST", "\xc2\x90\x31$r0m\xc2\x9c", {}},
    {"0x9B inside a UTF-8 character is no CSI",
     "\xc3\x9b\x33\xe2\x80\x9b\x33",
     {OTHER, vk::DIGIT_0 + 3, OTHER, vk::DIGIT_0 + 3}},
    {"a stray ST", "\x9c\033\\", {OTHER, OTHER}},
    // Any length.
    {"a long sequence", "\033[" + repeated("1;", 200) + "m", {OTHER}},
    {"a long sequence, then 5", "\033[" + repeated("1;", 200) + "m5", {OTHER, vk::DIGIT_0 + 5}},
    {"a long sequence broken off by Enter",
     "\033[" + repeated("1;", 200) + "\r",
     {OTHER, vk::RETURN}},
    {"a long OSC", "\033]52;c;" + repeated("MTIzNDU2", 100) + "\a", {}},
};

// Whole, cut into two pieces at every byte, and one byte at a time.
TEST_P(KeysOnTerminal, ExactKeysGiveTheirCodesOthersGiveOther) {
    // Loaded once per terminal type. Without a terminfo description, key_strings_of records a
    // failure and returns an empty list, and every case still runs against that empty list.
    const std::vector<TerminalKeyString> strings = key_strings_of(GetParam());
    for (const KeyCase& c : KEY_CASES) {
        // The cut runs from 0 up to the size inclusive, so one split has an empty first piece and
        // one has an empty last piece. A 4-byte row such as "\033[3~" is decoded five times, fed
        // as 0+4, 1+3, 2+2, 3+1 and 4+0 bytes.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            // decode also expects that the decoder holds nothing pending once both pieces are fed,
            // so a sequence left half-read fails even when the codes match.
            EXPECT_EQ(decode(strings, c.bytes, cut), c.keys) << c.what << ", cut at " << cut;
        }
        // One byte per feed puts a boundary inside every sequence at once, which a single cut
        // cannot do.
        EXPECT_EQ(decode_bytewise(strings, c.bytes), c.keys) << c.what << ", byte by byte";
    }
}

// Each of the five types runs the whole table; the lambda turns each parameter into a test name.
INSTANTIATE_TEST_SUITE_P(TerminalTypes, KeysOnTerminal,
                         testing::Values("xterm-256color", "tmux-256color", "screen", "vt100",
                                         "linux"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names must be letters, digits or underscores, so each '-'
                             // becomes '_': "xterm-256color" is named "xterm_256color".
                             std::string name = info.param;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

}  // namespace
