#include "platform/terminal/linux/key_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal/keys.h"
#include "platform/terminal/linux/terminfo_keys.h"

// After the project's own headers: term.h defines many short macro names.
#include <curses.h>
#include <term.h>

// How a test shows what the decoder found.
void PrintTo(const DecodedInput& in, std::ostream* out) {
    *out << "{kind " << static_cast<int>(in.kind) << ", key " << in.key << ", character "
         << static_cast<int>(in.character) << ", control " << static_cast<int>(in.control)
         << ", code " << in.code << "}";
}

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

using Inputs = std::vector<DecodedInput>;

// The codes of the keys whose releases the terminal does not report; anything
// else the decoder finds shows as 0, which no key has.
Keys key_codes(const Inputs& inputs) {
    Keys keys;
    for (const DecodedInput& input : inputs) {
        keys.push_back(input.kind == DecodedInput::Kind::KEY ? input.key : 0);
    }
    return keys;
}

// Feeds `bytes` in two pieces cut at `cut`; the bytes end no key midway.
Inputs decode_inputs(const std::vector<TerminalKeyString>& strings, const std::string& bytes,
                     size_t cut) {
    KeyDecoder decoder(strings);
    Inputs inputs;
    decoder.feed(bytes.data(), cut, inputs);
    decoder.feed(bytes.data() + cut, bytes.size() - cut, inputs);
    EXPECT_FALSE(decoder.pending()) << "cut at " << cut;
    return inputs;
}

// Feeds `bytes` one at a time.
Inputs decode_inputs_bytewise(const std::vector<TerminalKeyString>& strings,
                              const std::string& bytes) {
    KeyDecoder decoder(strings);
    Inputs inputs;
    for (char b : bytes) decoder.feed(&b, 1, inputs);
    EXPECT_FALSE(decoder.pending());
    return inputs;
}

Keys decode(const std::vector<TerminalKeyString>& strings, const std::string& bytes, size_t cut) {
    return key_codes(decode_inputs(strings, bytes, cut));
}

Keys decode_bytewise(const std::vector<TerminalKeyString>& strings, const std::string& bytes) {
    return key_codes(decode_inputs_bytewise(strings, bytes));
}

// Feeds `bytes` to `decoder` and appends the codes of its keys to `keys`.
void feed(KeyDecoder& decoder, const std::string& bytes, Keys& keys) {
    Inputs inputs;
    decoder.feed(bytes.data(), bytes.size(), inputs);
    const Keys codes = key_codes(inputs);
    keys.insert(keys.end(), codes.begin(), codes.end());
}

struct KeyCase {
    const char* what;
    std::string bytes;
    Keys keys;
};

std::string repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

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

class KeysOnTerminal : public testing::TestWithParam<const char*> {};

// Whole, cut into two pieces at every byte, and one byte at a time.
TEST_P(KeysOnTerminal, ExactKeysGiveTheirCodesOthersGiveOther) {
    const std::vector<TerminalKeyString> strings = key_strings_of(GetParam());
    for (const KeyCase& c : KEY_CASES) {
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            EXPECT_EQ(decode(strings, c.bytes, cut), c.keys) << c.what << ", cut at " << cut;
        }
        EXPECT_EQ(decode_bytewise(strings, c.bytes), c.keys) << c.what << ", byte by byte";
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

// The kitty keyboard protocol's key events and the replies to its query.
DecodedInput press(uint16_t key, char character, uint32_t code, uint8_t control = 0) {
    return {DecodedInput::Kind::PRESS, key, character, control, code};
}
DecodedInput release(uint16_t key, char character, uint32_t code, uint8_t control = 0) {
    return {DecodedInput::Kind::RELEASE, key, character, control, code};
}
DecodedInput key(uint16_t code) {
    return {DecodedInput::Kind::KEY, code};
}
DecodedInput flags(uint32_t value) {
    return {DecodedInput::Kind::KEYBOARD_FLAGS, 0, 0, 0, value};
}
const DecodedInput ATTRIBUTES{DecodedInput::Kind::DEVICE_ATTRIBUTES};

constexpr uint16_t DIGIT(int d) {
    return static_cast<uint16_t>(vk::DIGIT_0 + d);
}
constexpr uint32_t DELETE_NUMBER = 0x200003;  // Delete in its CSI ~ form

struct ProtocolCase {
    const char* what;
    std::string bytes;
    std::vector<DecodedInput> inputs;
};

const ProtocolCase PROTOCOL_CASES[] = {
    // A French keyboard's top row: the character it shows decides when it is
    // an entry character, otherwise the digit of its base-layout key.
    {"AZERTY top row without Shift, with text",
     "\033[38::49;;38u\033[233::50;1;233u\033[34::51;;34u\033[39::52;;39u\033[40::53;;40u"
     "\033[45::54;;45u\033[232::55;;232u\033[95::56;;95u\033[231::57;;231u\033[224::48;;224u",
     {press(DIGIT(1), '&', 38), press(DIGIT(2), 0, 233), press(DIGIT(3), '"', 34),
      press(DIGIT(4), '\'', 39), press(DIGIT(5), '(', 40), press(DIGIT(6), '-', 45),
      press(DIGIT(7), 0, 232), press(DIGIT(8), '_', 95), press(DIGIT(9), 0, 231),
      press(DIGIT(0), 0, 224)}},
    {"AZERTY top row without Shift, without text",
     "\033[38::49u\033[45::54u",
     {press(DIGIT(1), '&', 38), press(DIGIT(6), '-', 45)}},
    {"AZERTY top row with Shift, with and without text",
     "\033[38:49:49;2;49u\033[233:50:50;2;50u\033[45:54:54;2u\033[224:48:48;2;48u",
     {press(DIGIT(1), '1', 38), press(DIGIT(2), '2', 233), press(DIGIT(6), '6', 45),
      press(DIGIT(0), '0', 224)}},
    {"AZERTY with Caps Lock, with and without Shift",
     "\033[38:49:49;66;49u\033[38::49;65;38u",
     {press(DIGIT(1), '1', 38), press(DIGIT(1), '&', 38)}},
    {"AZERTY comma, semicolon and colon keys (US m , .)",
     "\033[44::109;;44u\033[59::44;;59u\033[59:46:44;2;46u\033[58::46;;58u",
     {press(vk::OEM_COMMA, ',', 44), press(vk::OTHER, ';', 59), press(vk::OTHER, '.', 59),
      press(vk::OTHER, ':', 58)}},
    {"US digits, minus and point",
     "\033[49u\033[45;;45u\033[46u\033[49:33;2;33u",
     {press(DIGIT(1), '1', 49), press(vk::OEM_MINUS, '-', 45), press(vk::OEM_PERIOD, '.', 46),
      press(DIGIT(1), '!', 49)}},
    {"keypad digits, decimal and minus, with and without text",
     "\033[57399;;48u\033[57408u\033[57409;129;44u\033[57412;129;45u\033[57413u",
     {press(vk::NUMPAD_0, '0', 57399), press(vk::NUMPAD_0 + 9, 0, 57408),
      press(vk::DECIMAL, ',', 57409), press(vk::SUBTRACT, '-', 57412), press(vk::ADD, 0, 57413)}},
    {"keypad Enter, Delete and centre key",
     "\033[57414u\033[57426u\033[57427u\033[1;1:1E",
     {press(vk::RETURN, 0, 57414), press(vk::DELETE_KEY, 0, 57426), press(vk::CLEAR, 0, 57427),
      press(vk::CLEAR, 0, 0x300000 + 'E')}},
    {"presses, repeats and releases",
     "\033[38::49;1:1;38u\033[38::49;1:2;38u\033[38::49;1:3u",
     {press(DIGIT(1), '&', 38), press(DIGIT(1), '&', 38), release(DIGIT(1), '&', 38)}},
    {"Enter, Backspace and Escape pressed and released",
     "\033[13u\033[13;1:3u\033[127u\033[127;1:3u\033[27u\033[27;1:3u",
     {press(vk::RETURN, 0, 13), release(vk::RETURN, 0, 13), press(vk::BACK, 0, 127),
      release(vk::BACK, 0, 127), press(vk::ESCAPE, 0, 27), release(vk::ESCAPE, 0, 27)}},
    {"Delete: a press as without the protocol, a release, a repeat",
     "\033[3~\033[3;1:3~\033[3;1:2~",
     {key(vk::DELETE_KEY), release(vk::DELETE_KEY, 0, DELETE_NUMBER),
      press(vk::DELETE_KEY, 0, DELETE_NUMBER)}},
    // Ctrl alone carries the control character; the key is not itself.
    {"Ctrl+C pressed and released, Ctrl+Shift+C",
     "\033[99;5u\033[99;5:3u\033[99;6u",
     {press(vk::CANCEL, 0, 99, 3), release(vk::CANCEL, 0, 99, 3), press(vk::CANCEL, 0, 99, 3)}},
    {"Ctrl+C on a Cyrillic layout", "\033[1089::99;5u", {press(vk::CANCEL, 0, 1089, 3)}},
    {"Ctrl+Z and Ctrl+backslash",
     "\033[122;5u\033[92;5u",
     {press(vk::OTHER, 0, 122, 26), press(vk::OTHER, 0, 92, 28)}},
    // Ctrl and Alt leave a digit key its digit, on the main block and the
    // keypad; other chords give no digit, no sign.
    {"Ctrl+1, Alt+1, Ctrl+Alt with the French 6 key, Ctrl+keypad 5",
     "\033[49;5u\033[49;3u\033[45::54;7u\033[57404;5u",
     {press(DIGIT(1), 0, 49), press(DIGIT(1), 0, 49), press(DIGIT(6), 0, 45),
      press(vk::NUMPAD_0 + 5, 0, 57404)}},
    {"Alt+Ctrl+C, Super+minus, Super+1 and Ctrl+minus give nothing typed",
     "\033[99;7u\033[45;9u\033[49;9u\033[45;5u",
     {press(vk::OTHER, 0, 99), press(vk::OTHER, 0, 45), press(vk::OTHER, 0, 49),
      press(vk::OTHER, 0, 45)}},
    // Modifier and lock keys alone are themselves, with their own bit held or not.
    {"Shift, Ctrl, right Alt, AltGr and Super alone",
     "\033[57441;2u\033[57441;1:3u\033[57442;5u\033[57449;3u\033[57453u\033[57444;9u",
     {press(vk::LEFT_SHIFT, 0, 57441), release(vk::LEFT_SHIFT, 0, 57441),
      press(vk::LEFT_CONTROL, 0, 57442), press(vk::RIGHT_MENU, 0, 57449),
      press(vk::RIGHT_MENU, 0, 57453), press(vk::LEFT_WINDOWS, 0, 57444)}},
    {"Caps Lock, Scroll Lock and Num Lock",
     "\033[57358;65u\033[57359u\033[57360;129:3u",
     {press(vk::CAPITAL, 0, 57358), press(vk::SCROLL_LOCK, 0, 57359),
      release(vk::NUM_LOCK, 0, 57360)}},
    {"a text of two characters types neither", "\033[97;;49:50u", {press(vk::LETTER_A, 0, 97)}},
    {"a key event with a field too many is no key event", "\033[49;1;49;1u", {key(vk::OTHER)}},
    // The replies to the queries type nothing.
    {"the protocol's reply, then the device attributes",
     "1\033[?0u\033[?62;22c2",
     {key(DIGIT(1)), flags(0), ATTRIBUTES, key(DIGIT(2))}},
    {"the flags in force after a push", "\033[?31u", {flags(31)}},
    {"the device attributes alone, as tmux answers", "\033[?1;2c5", {ATTRIBUTES, key(DIGIT(5))}},
    {"other replies: secondary attributes, a mode report",
     "\033[>84;0;0c\033[?1049;2$y5",
     {key(DIGIT(5))}},
    {"the protocol's reply in 8-bit CSI", "\x9b?1u", {flags(1)}},
};

TEST_P(KeysOnTerminal, ProtocolKeyEventsAndRepliesAreRead) {
    const std::vector<TerminalKeyString> strings = key_strings_of(GetParam());
    for (const ProtocolCase& c : PROTOCOL_CASES) {
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            EXPECT_EQ(decode_inputs(strings, c.bytes, cut), c.inputs)
                << c.what << ", cut at " << cut;
        }
        EXPECT_EQ(decode_inputs_bytewise(strings, c.bytes), c.inputs) << c.what << ", byte by byte";
    }
}

// Input in pieces, however long apart (a slow or remote link): a key, a
// sequence or a string goes on with the next piece, and nothing in between
// ends it. `key_pending` says whether the pause is in a key (which ends the
// wait for the last key) rather than in a string.
struct SplitCase {
    const char* what;
    std::vector<std::string> pieces;
    Keys keys;
    bool key_pending;  // after every piece but the last
};

const SplitCase SPLIT_CASES[] = {
    {"1, Escape, then [3~ is Delete", {"1\033", "[3~"}, {vk::DIGIT_0 + 1, vk::DELETE_KEY}, true},
    {"Escape, then [15~ is F5", {"\033", "[15~"}, {OTHER}, true},
    {"Escape, then 5 is Alt+5", {"\033", "5"}, {OTHER}, true},
    {"5, Escape, Escape, then 5", {"5\033", "\033", "5"}, {vk::DIGIT_0 + 5, OTHER}, true},
    {"a sequence stays one key", {"\033[1;5", "C"}, {OTHER}, true},
    {"the linux console's F5", {"\033[[", "E"}, {OTHER}, true},
    {"a UTF-8 character", {"\xc3", "\xa9"}, {OTHER}, true},
    {"CSI in UTF-8, then 3~", {"\xc2", "\x9b", "3~"}, {vk::DELETE_KEY}, true},
    {"an X10 report", {"\033[M", " 4", "*"}, {OTHER}, true},
    {"tmux's version after 1", {"1\033P>|tmux ", "3.3a", "\033", "\\"}, {vk::DIGIT_0 + 1}, false},
    {"an OSC colour", {"\033]11;rgb:", "8989/8989/8989", "\a"}, {}, false},
};

TEST(KeyDecoder, APauseEndsNoKeySequenceOrString) {
    for (const SplitCase& c : SPLIT_CASES) {
        KeyDecoder decoder;
        Keys keys;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            feed(decoder, c.pieces[i], keys);
            if (i + 1 == c.pieces.size()) break;
            EXPECT_TRUE(decoder.pending()) << c.what << ", piece " << i;
            EXPECT_EQ(decoder.key_pending(), c.key_pending) << c.what << ", piece " << i;
        }
        EXPECT_FALSE(decoder.pending()) << c.what;
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

// A terminal whose Delete key sends ESC P (as HP terminals do): its own string
// gives Delete, where on another terminal ESC P opens a control string. A
// string naming an application keypad key does not change that key. Strings
// in 8-bit form (xterm-8bit's) match the key in every form.
TEST(KeyDecoder, TerminalStringsGiveTheirKeys) {
    const std::vector<TerminalKeyString> hp = {{"\033P", vk::DELETE_KEY}};
    const std::vector<TerminalKeyString> centre_on_2 = {{"\033Or", vk::CLEAR}};
    const std::vector<TerminalKeyString> eight_bit = {{"\x9b"
                                                       "4~",
                                                       vk::DELETE_KEY},
                                                      {"\x8fu", vk::CLEAR}};
    const std::vector<TerminalKeyString> eight_bit_utf8 = {
        {"\xc2\x9b"
         "4~",
         vk::DELETE_KEY}};
    const struct {
        std::vector<TerminalKeyString> strings;
        std::string bytes;
        Keys keys;
    } cases[] = {
        {hp, "\033P5", {vk::DELETE_KEY, vk::DIGIT_0 + 5}},
        {hp, "\033\033P", {OTHER}},
        {{}, "\033P5\033\\", {}},
        {centre_on_2, "\033Or", {vk::NUMPAD_0 + 2}},
        {eight_bit,
         "\033[4~\x9b"
         "4~\xc2\x9b"
         "4~",
         {vk::DELETE_KEY, vk::DELETE_KEY, vk::DELETE_KEY}},
        {eight_bit, "\033Ou", {vk::NUMPAD_0 + 5}},
        {eight_bit_utf8,
         "\033[4~\x9b"
         "4~",
         {vk::DELETE_KEY, vk::DELETE_KEY}},
        {{}, "\033[4~", {OTHER}},
    };
    for (const auto& c : cases) {
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            EXPECT_EQ(decode(c.strings, c.bytes, cut), c.keys) << c.bytes << ", cut at " << cut;
        }
    }
}

// A sequence or string however long keeps only a few bytes, and ends as one
// key (a string as none); what follows is read as itself.
TEST(KeyDecoder, EndlessSequencesAndStringsKeepFewBytes) {
    const std::string megabyte(1 << 20, '1');  // fed twice
    const struct {
        const char* what;
        std::string start;
        std::string end;
        Keys keys;
    } cases[] = {
        {"CSI", "\033[", "m5", {OTHER, vk::DIGIT_0 + 5}},
        {"8-bit CSI", "\x9b", "~5", {OTHER, vk::DIGIT_0 + 5}},
        {"SS3", "\033O", "P5", {OTHER, vk::DIGIT_0 + 5}},
        {"DCS", "\033P", "\033\\5", {vk::DIGIT_0 + 5}},
        {"OSC", "\033]", "\a5", {vk::DIGIT_0 + 5}},
        {"APC in UTF-8",
         "\xc2\x9f",
         "\xc2\x9c"
         "5",
         {vk::DIGIT_0 + 5}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder(key_strings_of("xterm-256color"));
        Keys keys;
        feed(decoder, c.start, keys);
        for (int i = 0; i < 2; ++i) feed(decoder, megabyte, keys);
        EXPECT_TRUE(keys.empty()) << c.what;
        EXPECT_LE(decoder.held_bytes(), 16u) << c.what;
        feed(decoder, c.end, keys);
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_FALSE(decoder.pending()) << c.what;
    }
}

TEST(KeyDecoder, ClearDropsAnUnfinishedKey) {
    KeyDecoder decoder;
    Keys keys;
    feed(decoder, "\033[1;", keys);
    decoder.clear();
    feed(decoder, "5", keys);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(keys, Keys{vk::DIGIT_0 + 5});
}

}  // namespace
