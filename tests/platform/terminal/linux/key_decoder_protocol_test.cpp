#include "platform/terminal/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/keys.h"
#include "platform/terminal/linux/key_decoding.h"

namespace {

using namespace key_decoding;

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
