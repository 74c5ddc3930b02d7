#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/posix/terminfo_keys.h"

// After the project's own headers: term.h defines many short macro names.
#include <curses.h>
#include <term.h>

namespace {

using Keys = std::vector<uint16_t>;

constexpr uint16_t OTHER = vk::OTHER;

// The key strings of terminal type `name`, from its terminfo description.
std::vector<TerminalKeyString> key_strings_of(const char* name) {
    int error = 0;
    if (setupterm(name, STDOUT_FILENO, &error) != OK) {
        ADD_FAILURE() << "no terminfo description for " << name << " (package ncurses-base)";
        return {};
    }
    std::vector<TerminalKeyString> strings = terminfo_key_strings();
    del_curterm(cur_term);
    return strings;
}

// Feeds `bytes` in two pieces cut at `cut`, then lets the escape delay pass.
Keys decode(const std::vector<TerminalKeyString>& strings, const std::string& bytes, size_t cut) {
    KeyDecoder decoder(strings);
    Keys keys;
    decoder.feed(bytes.data(), cut, keys);
    decoder.feed(bytes.data() + cut, bytes.size() - cut, keys);
    decoder.finish(keys);
    return keys;
}

struct KeyCase {
    const char* what;
    std::string bytes;
    Keys keys;
};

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
    {"a lone Escape", "\033", {vk::ESCAPE}},
    {"Escape after Escape", "\033\033", {OTHER}},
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
};

class KeysOnTerminal : public testing::TestWithParam<const char*> {};

// Whole, and cut into two pieces at every byte.
TEST_P(KeysOnTerminal, ExactKeysGiveTheirCodesOthersGiveOther) {
    const std::vector<TerminalKeyString> strings = key_strings_of(GetParam());
    for (const KeyCase& c : KEY_CASES) {
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            EXPECT_EQ(decode(strings, c.bytes, cut), c.keys) << c.what << ", cut at " << cut;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, KeysOnTerminal,
                         testing::Values("xterm-256color", "tmux-256color", "screen", "vt100",
                                         "linux"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

// Input in pieces with the escape delay passing after each but the last.
struct DelayCase {
    const char* what;
    std::vector<std::string> pieces;
    Keys keys;
};

const DelayCase DELAY_CASES[] = {
    {"Escape, then 5", {"\033", "5"}, {vk::ESCAPE, vk::DIGIT_0 + 5}},
    {"5, then Escape", {"5\033", ""}, {vk::DIGIT_0 + 5, vk::ESCAPE}},
    {"a sequence cut by the delay stays one key", {"\033[1;5", "C"}, {OTHER, vk::LETTER_A + 2}},
    {"the linux console's prefix cut by the delay", {"\033[[", "E"}, {OTHER, vk::LETTER_A + 4}},
    {"a UTF-8 character cut by the delay", {"\xc3", "\xa9"}, {OTHER, OTHER}},
};

TEST(KeyDecoder, TheEscapeDelayEndsAnUnfinishedKey) {
    for (const DelayCase& c : DELAY_CASES) {
        KeyDecoder decoder;
        Keys keys;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            decoder.feed(c.pieces[i].data(), c.pieces[i].size(), keys);
            if (i + 1 == c.pieces.size()) break;
            EXPECT_TRUE(decoder.pending()) << c.what;
            decoder.finish(keys);
        }
        EXPECT_FALSE(decoder.pending()) << c.what;
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

// A terminal whose Delete key sends ESC P (as HP terminals do): its own string
// gives Delete, where another terminal's ESC P is Alt+P. A string naming an
// application keypad key does not change that key.
TEST(KeyDecoder, TerminalStringsGiveTheirKeys) {
    const std::vector<TerminalKeyString> hp = {{"\033P", vk::DELETE_KEY}};
    const std::vector<TerminalKeyString> centre_on_2 = {{"\033Or", vk::CLEAR}};
    EXPECT_EQ(decode(hp, "\033P", 0), Keys{vk::DELETE_KEY});
    EXPECT_EQ(decode({}, "\033P", 0), Keys{OTHER});
    EXPECT_EQ(decode(centre_on_2, "\033Or", 0), Keys{vk::NUMPAD_0 + 2});
}

// Bytes that never end a key are not kept without end.
TEST(KeyDecoder, AnEndlessSequenceIsDroppedAsOneKey) {
    KeyDecoder decoder;
    Keys keys;
    const std::string endless = "\033[" + std::string(1000, '1');
    decoder.feed(endless.data(), endless.size(), keys);
    decoder.feed("5", 1, keys);
    EXPECT_EQ(keys, (Keys{OTHER, vk::DIGIT_0 + 5}));
    EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, ClearDropsAnUnfinishedKey) {
    KeyDecoder decoder;
    Keys keys;
    decoder.feed("\033[1;", 4, keys);
    decoder.clear();
    decoder.feed("5", 1, keys);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(keys, Keys{vk::DIGIT_0 + 5});
}

}  // namespace
